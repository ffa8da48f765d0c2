#!/usr/bin/env python3
"""Stands in for the user's default application: appends each argument it was asked to open
to the log file named by its first argument, one JSON line per launch."""
import json
import sys

with open(sys.argv[1], "a", encoding="utf-8") as log:
    log.write(json.dumps(sys.argv[2:]) + "\n")
