#!/usr/bin/env python3
"""The demo's main flow through the real window, driven from outside through WebDriver: install
the archive product from its library card while its progress shows, launch it (the demo program
starts and says so), and uninstall it; then install and launch the Orvanta Gaming Hub, which a
Linux build gets as an archive too, and read the settings row of the newer launcher, which names
the package manager and offers no download.

Run by tests/webdriver/run-demo-flow, which builds the sample releases, starts the local bucket, a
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
HUB_CARD = 'article.card[data-product="gaming-hub"]'
PACKAGE_MANAGER_HINT = ("Version 0.2.0 is available from your package manager. Update the "
                        "velmora-launcher package to get it.")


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


def launch_reported(product, seconds=60):
    """The line the demo program wrote when `product` started: product, version, folder. The
    program appends to the file, so a line counts only once it is whole."""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        try:
            with open(ENV["VELMORA_DEMO_REPORT"]) as lines:
                for line in lines:
                    fields = line.rstrip("\n").split("\t")
                    if line.endswith("\n") and fields[0] == product:
                        return fields
        except FileNotFoundError:
            pass
        time.sleep(0.1)
    raise AssertionError(f"{product} did not report its start")


def test_install_launch_and_uninstall_the_archive_product(driver, data_home):
    apps = os.path.join(data_home, "Velmora", "Launcher", "apps", "tavelle-engine")
    # Small pieces with pauses, so that the progress can be seen before the install ends.
    bucket_fault("/tavelle-engine/tavelle-engine-1.4.0-linux-x86_64.zip",
                 {"piece": 512, "interval": 0.25})

    click(driver, f'{CARD} button[aria-label="Install Tavelle Engine"]')
    driver.wait_for(f"return !!document.querySelector('{CARD} progress')")
    driver.screenshot(os.path.join(OUTPUT, "demo-installing.png"))

    click(driver, f'{CARD} button[aria-label="Launch Tavelle Engine"]')
    assert os.path.isdir(apps), "the build was not unpacked into the apps folder"
    product, version, folder = launch_reported("Tavelle Engine")
    assert version == "1.4.0", version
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


def test_the_hub_installs_as_an_archive_and_the_launcher_update_names_the_package_manager(
        driver, data_home):
    apps = os.path.join(data_home, "Velmora", "Launcher", "apps", "gaming-hub")
    click_button_with_text(driver, "Library")
    click(driver, f'{HUB_CARD} button[aria-label="Install Orvanta Gaming Hub"]')
    click(driver, f'{HUB_CARD} button[aria-label="Launch Orvanta Gaming Hub"]')
    product, version, folder = launch_reported("Orvanta Gaming Hub")
    assert version == "2.1.0", version
    assert folder == os.path.join(apps, "2.1.0", "Orvanta Gaming Hub 2.1.0"), folder

    click_button_with_text(driver, "Settings")
    hint = driver.wait_for("return [...document.querySelectorAll('.row__hint')]"
                           f".some(p => p.textContent === {json.dumps(PACKAGE_MANAGER_HINT)})")
    assert hint, "the settings row does not name the package manager"
    offered = driver.run("return [...document.querySelectorAll('main button')]"
                         ".some(b => b.textContent.includes('Update to'))")
    assert not offered, "the settings row offers a download"
    driver.wait_until_at_rest()
    driver.screenshot(os.path.join(OUTPUT, "demo-launcher-update.png"))


TESTS = [
    test_install_launch_and_uninstall_the_archive_product,
    test_the_hub_installs_as_an_archive_and_the_launcher_update_names_the_package_manager,
]


def main():
    os.makedirs(OUTPUT, exist_ok=True)
    passed = failed = 0
    data_home = tempfile.mkdtemp(prefix="velmora-demo-flow-")
    driver = None
    try:
        env = launcher_env(data_home)
        env.update(ENV)
        driver = Driver(LAUNCHER, env)
        for test in TESTS:
            name = test.__name__.removeprefix("test_")
            try:
                test(driver, data_home)
                print(f"PASS {name}")
                passed += 1
            except Exception:
                print(f"FAIL {name}")
                traceback.print_exc()
                try:
                    driver.screenshot(os.path.join(OUTPUT, f"demo-failure-{name}.png"))
                except Exception:
                    pass
                failed += 1
    except Exception:
        print("FAIL the launcher could not be driven")
        traceback.print_exc()
        failed += 1
    finally:
        if driver:
            driver.close()
        shutil.rmtree(data_home, ignore_errors=True)
    print(f"{passed} passed, {failed} failed")
    return 0 if failed == 0 else 1


if __name__ == "__main__":
    sys.exit(main())
