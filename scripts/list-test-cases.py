#!/usr/bin/env python3
"""Lists every test case a build folder runs, one a line, sorted.

Each GoogleTest program (its ctest shards carry --gtest_brief=1) gives its cases as
"<program>\t<Suite.Case>", asked with --gtest_list_tests in the test's own environment, folder and
runner; every other ctest test gives "ctest\t<name>". Two folders' lists compare with diff: a line
missing on the right is a case that no longer runs.

    scripts/list-test-cases.py <build-folder>
    diff <(scripts/list-test-cases.py before/build/test) <(scripts/list-test-cases.py build/test)
"""
import json
import os
import subprocess
import sys

SHARD_MARK = "--gtest_brief=1"


def properties(test):
    return {p["name"]: p["value"] for p in test.get("properties", [])}


def gtest_cases(program, command, props):
    env = dict(os.environ)
    for assignment in props.get("ENVIRONMENT", []):
        key, _, value = assignment.partition("=")
        if not key.startswith("GTEST_"):  # the shard variables would list one shard
            env[key] = value
    args = [word for word in command if word != SHARD_MARK] + ["--gtest_list_tests"]
    listing = subprocess.run(args, cwd=props.get("WORKING_DIRECTORY"), env=env,
                             stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True,
                             check=False)
    if listing.returncode != 0:
        sys.exit(f"{program}: --gtest_list_tests failed ({listing.returncode})")
    cases = []
    suite = ""
    for line in listing.stdout.splitlines():
        if line and not line.startswith(" "):
            suite = line.split()[0]
        elif line.startswith("  ") and line.strip():
            cases.append(f"{program}\t{suite}{line.split()[0]}")
    return cases


def main():
    if len(sys.argv) != 2 or not os.path.isfile(os.path.join(sys.argv[1], "CTestTestfile.cmake")):
        sys.exit(f"usage: {sys.argv[0]} <build-folder with CTestTestfile.cmake>")
    shown = subprocess.run(["ctest", "--show-only=json-v1"], cwd=sys.argv[1], check=True,
                           stdout=subprocess.PIPE, text=True)
    lines = []
    asked = set()
    for test in json.loads(shown.stdout)["tests"]:
        command = test.get("command")
        if not command:
            sys.exit(f"{test['name']}: its program is not built")
        if SHARD_MARK not in command:
            lines.append(f"ctest\t{test['name']}")
            continue
        program = test["name"].rsplit(".", 1)[0]
        if program not in asked:
            asked.add(program)
            lines.extend(gtest_cases(program, command, properties(test)))
    print("\n".join(sorted(lines)))


if __name__ == "__main__":
    main()
