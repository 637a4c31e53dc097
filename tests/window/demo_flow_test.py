#!/usr/bin/env python3
"""The demo's main flow through the real window, driven from outside through WebDriver: install
the archive product from its library card while its progress shows, launch it (the demo program
starts and says so), and uninstall it.

Run by tests/window/run-demo-flow, which builds the sample releases, starts the local bucket, a
private X server and session bus:
    demo_flow_test.py LAUNCHER OUTPUT_FOLDER ENV_FILE
ENV_FILE holds HTTPS_PROXY, SSL_CERT_FILE, VELMORA_DEMO_REPORT and VELMORA_BUCKET_CONTROL.
Ends with "N passed, N failed".
"""
import json
import os
import shutil
import sys
import tempfile
import time
import traceback
import urllib.request

from runner import launcher_env
from webdriver import Driver

LAUNCHER = os.path.abspath(sys.argv[1])
OUTPUT = os.path.abspath(sys.argv[2])
with open(sys.argv[3]) as env_file:
    ENV = json.load(env_file)
CARD = 'article.card[data-product="tavelle-engine"]'


def bucket_fault(path, rule):
    request = urllib.request.Request(ENV["VELMORA_BUCKET_CONTROL"], method="POST",
                                     data=json.dumps({"op": "fault", "path": path,
                                                      "rule": rule}).encode())
    with urllib.request.urlopen(request, timeout=10) as answer:
        answer.read()


def click(driver, selector):
    found = driver.wait_for(f"return !!document.querySelector({json.dumps(selector)})")
    assert found
    driver.run(f"document.querySelector({json.dumps(selector)}).click()")


def click_button_with_text(driver, text):
    script = ("return [...document.querySelectorAll('button')]"
              f".some(b => b.textContent.trim().startsWith({json.dumps(text)}))")
    driver.wait_for(script)
    driver.run("[...document.querySelectorAll('button')]"
               f".find(b => b.textContent.trim().startsWith({json.dumps(text)})).click()")


def first_report_line(path, seconds=60):
    """The first whole line the demo program wrote to its report. The program appends to the file,
    so it can exist, empty or with half a line, a moment before the line is complete."""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        try:
            with open(path) as report:
                line = report.readline()
            if line.endswith("\n"):
                return line.rstrip("\n")
        except FileNotFoundError:
            pass
        time.sleep(0.1)
    raise AssertionError(f"the demo program wrote no whole line to {path}")


def test_install_launch_and_uninstall_the_archive_product(driver, data_home):
    apps = os.path.join(data_home, "Velmora", "Launcher", "apps", "tavelle-engine")
    # Small pieces with pauses, so that the progress can be seen before the install ends.
    bucket_fault("/tavelle-engine/TavelleEngine-1.4.0-windows-x64.zip",
                 {"piece": 512, "interval": 0.25})

    click(driver, f'{CARD} button[aria-label="Install Tavelle Engine"]')
    driver.wait_for(f"return !!document.querySelector('{CARD} progress')")
    driver.screenshot(os.path.join(OUTPUT, "demo-installing.png"))

    click(driver, f'{CARD} button[aria-label="Launch Tavelle Engine"]')
    assert os.path.isdir(apps), "the build was not unpacked into the apps folder"
    product, version, folder = first_report_line(ENV["VELMORA_DEMO_REPORT"]).split("\t")
    assert (product, version) == ("Tavelle Engine", "1.4.0"), (product, version)
    assert folder == os.path.join(apps, "1.4.0", "Tavelle Engine 1.4.0"), folder
    driver.wait_until_at_rest()
    driver.screenshot(os.path.join(OUTPUT, "demo-launched.png"))

    click(driver, f"{CARD} button.card__open")
    click_button_with_text(driver, "Uninstall")
    click(driver, ".confirm .btn--danger")
    driver.wait_for(f"return !!document.querySelector('{CARD} button[aria-label=\"Install Tavelle Engine\"]')"
                    " || !!document.querySelector('button[aria-label=\"Install Tavelle Engine\"]')")
    assert not os.path.exists(apps), "the product folder is still there"
    driver.wait_until_at_rest()
    driver.screenshot(os.path.join(OUTPUT, "demo-uninstalled.png"))


def main():
    os.makedirs(OUTPUT, exist_ok=True)
    passed = failed = 0
    data_home = tempfile.mkdtemp(prefix="velmora-demo-flow-")
    driver = None
    try:
        env = launcher_env(data_home)
        env.update(ENV)
        driver = Driver(LAUNCHER, env)
        test_install_launch_and_uninstall_the_archive_product(driver, data_home)
        print("PASS install_launch_and_uninstall_the_archive_product")
        passed += 1
    except Exception:
        print("FAIL install_launch_and_uninstall_the_archive_product")
        traceback.print_exc()
        if driver:
            try:
                driver.screenshot(os.path.join(OUTPUT, "demo-failure.png"))
            except Exception:
                pass
        failed += 1
    finally:
        if driver:
            driver.close()
        shutil.rmtree(data_home, ignore_errors=True)
    print(f"{passed} passed, {failed} failed")
    return 0 if failed == 0 else 1


if __name__ == "__main__":
    sys.exit(main())
