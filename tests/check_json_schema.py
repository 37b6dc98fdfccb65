#!/usr/bin/env python3
"""Validates JSON documents against a JSON Schema (2020-12) with Debian's
python3-jsonschema. Exit 77 (skipped) when the module is not installed.

Usage: check_json_schema.py SCHEMA DOCUMENT...
"""
import json
import sys

try:
    import jsonschema
except ImportError:
    print("python3-jsonschema not installed (Debian: apt-get install python3-jsonschema): skipped")
    sys.exit(77)

with open(sys.argv[1], encoding="utf-8") as f:
    schema = json.load(f)
jsonschema.Draft202012Validator.check_schema(schema)
validator = jsonschema.Draft202012Validator(schema)
status = 0
for name in sys.argv[2:]:
    with open(name, encoding="utf-8") as f:
        document = json.load(f)
    for error in validator.iter_errors(document):
        print("%s: %s at %s" % (name, error.message, "/".join(str(p) for p in error.absolute_path)))
        status = 1
sys.exit(status)
