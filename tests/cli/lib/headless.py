# What the headless checks written in Python share: the list of failures, and the level
# numbers, read from the one file that counts the levels (assets/data/levels.json).
import json

failures = []

def fail(msg):
    failures.append(msg)
    print("FAIL:", msg)

def level_numbers():
    with open("assets/data/levels.json") as f:
        return list(range(1, json.load(f)["count"] + 1))
