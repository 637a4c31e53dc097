"""What the window tests share besides the WebDriver client: the environment a launcher under
test starts with, and the record of passes, failures and figures that ends a run with
"N passed, N failed"."""
import os
import traceback


def launcher_env(data_home, bucket=None):
    """This process's environment with the launcher's data under DATA_HOME and, when a bucket is
    given, its releases fetched from it."""
    env = dict(os.environ)
    env.pop("LOCALAPPDATA", None)
    env["XDG_DATA_HOME"] = data_home
    env["NO_AT_BRIDGE"] = "1"
    if bucket:
        env["HTTPS_PROXY"] = bucket.proxy
        env["SSL_CERT_FILE"] = bucket.ca_file
    return env


class Runner:
    """Runs cases one by one: a case passes when it returns, fails when it raises."""

    def __init__(self):
        self.passed = 0
        self.failed = 0
        self.figures = {}

    def record(self, name, function, *args):
        try:
            function(*args)
            print(f"PASS {name}")
            self.passed += 1
        except Exception:
            print(f"FAIL {name}")
            traceback.print_exc()
            self.failed += 1

    def broken(self):
        """Counts a failure outside any case (a fixture that could not start)."""
        traceback.print_exc()
        self.failed += 1

    def finish(self):
        """Prints the figures and the summary line; returns the exit status."""
        for name, value in self.figures.items():
            print(f"figure: {name}: {value}")
        print(f"{self.passed} passed, {self.failed} failed")
        return 0 if self.failed == 0 else 1
