#!/usr/bin/python3
"""Reads and presses the widgets of a running application through the accessibility tree
(AT-SPI), for the end-to-end cases: one JSON request a line on standard input, one JSON answer a
line on standard output.

It runs under Debian's own /usr/bin/python3, the one python3-gi and gir1.2-atspi-2.0 serve, in
the session of the application (its display and session bus, whose accessibility bus it asks).

Requests:
  {"snapshot": APPLICATION}
      -> {"windows": [{"role", "name", "showing", "controls": [CONTROL, ...]}, ...]}
         with the push buttons and labels of each window in tree order, each CONTROL
         {"role", "name", "description", "sensitive", "showing", "x", "y", "width", "height"}
  {"press": APPLICATION, "window": NAME or null for any, "button": NAME}
      -> {"pressed": true}, through the button's "click" action
Any failure answers {"error": TEXT}.
"""
import json
import sys

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402

CONTROL_ROLES = ("push button", "label")


def application(name):
    desktop = Atspi.get_desktop(0)
    for index in range(desktop.get_child_count()):
        candidate = desktop.get_child_at_index(index)
        if candidate is not None and candidate.get_name() == name:
            return candidate
    return None


def windows(name):
    found = application(name)
    if found is None:
        return []
    children = (found.get_child_at_index(index) for index in range(found.get_child_count()))
    return [window for window in children if window is not None]


def describe(node):
    states = node.get_state_set()
    extents = node.get_extents(Atspi.CoordType.SCREEN)
    return {
        "role": node.get_role_name(),
        "name": node.get_name(),
        "description": node.get_description(),
        "sensitive": states.contains(Atspi.StateType.SENSITIVE),
        "showing": states.contains(Atspi.StateType.SHOWING),
        "x": extents.x, "y": extents.y, "width": extents.width, "height": extents.height,
    }


def controls(node):
    """The push buttons and labels below node, depth first, as (description, node) pairs."""
    found = []
    for index in range(node.get_child_count()):
        child = node.get_child_at_index(index)
        if child is None:
            continue
        if child.get_role_name() in CONTROL_ROLES:
            found.append((describe(child), child))
        found.extend(controls(child))
    return found


def snapshot(request):
    answer = []
    for window in windows(request["snapshot"]):
        states = window.get_state_set()
        answer.append({
            "role": window.get_role_name(),
            "name": window.get_name(),
            "showing": states.contains(Atspi.StateType.SHOWING),
            "controls": [described for described, _ in controls(window)],
        })
    return {"windows": answer}


def press(request):
    for window in windows(request["press"]):
        if request.get("window") is not None and window.get_name() != request["window"]:
            continue
        for described, node in controls(window):
            if described["role"] != "push button" or described["name"] != request["button"]:
                continue
            for action in range(node.get_n_actions()):
                if node.get_action_name(action) == "click":
                    node.do_action(action)
                    return {"pressed": True}
            return {"error": "the button %r has no click action" % request["button"]}
    return {"error": "no button %r in %s" % (request["button"], request.get("window") or "any window")}


def main():
    for line in sys.stdin:
        try:
            request = json.loads(line)
            answer = snapshot(request) if "snapshot" in request else press(request)
        except Exception as error:  # objects vanish while a window closes: say so, go on
            answer = {"error": "%s: %s" % (type(error).__name__, error)}
        sys.stdout.write(json.dumps(answer) + "\n")
        sys.stdout.flush()


if __name__ == "__main__":
    main()
