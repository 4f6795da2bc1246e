#!/usr/bin/env python3
"""skipped-tests.py RESULTS: each test that ctest skipped, with its reason.

ctest lists the tests it skipped but not why; a test that skips says why in the
last line it prints. RESULTS is the file of ctest's --output-junit."""
import sys
import xml.etree.ElementTree as ElementTree


def main():
    try:
        cases = list(ElementTree.parse(sys.argv[1]).getroot().iter('testcase'))
    except (OSError, ElementTree.ParseError):
        return  # ctest ran no test
    skipped = [case for case in cases if case.find('skipped') is not None]
    if skipped:
        print('Skipped, and why:')
    for case in skipped:
        lines = [line.strip() for line in (case.findtext('system-out') or '').splitlines() if line.strip()]
        print(f"    {case.get('name')}: {lines[-1] if lines else 'no reason given'}")


main()
