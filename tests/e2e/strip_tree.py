#!/usr/bin/env python3
# The strip of process PID through the accessibility bus.
#   strip_tree.py PID tree           prints "role|name|description|actions" for the tool bar and each child
#   strip_tree.py PID press NAME     runs the action Press of the child named NAME
# Exits 1 when no strip tool bar shows within 20 s (or no such child).
import sys
import time
import warnings

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402

# The action interface's getters are marked deprecated in favour of the same calls on the node.
warnings.filterwarnings("ignore", category=DeprecationWarning)


def walk(node, depth=0):
    yield node
    if depth > 12:
        return
    for i in range(node.get_child_count()):
        child = node.get_child_at_index(i)
        if child is not None:
            yield from walk(child, depth + 1)


def toolbar(pid):
    desktop = Atspi.get_desktop(0)
    for i in range(desktop.get_child_count()):
        app = desktop.get_child_at_index(i)
        if app is None or app.get_process_id() != pid:
            continue
        for node in walk(app):
            try:
                if node.get_role() == Atspi.Role.TOOL_BAR and node.get_child_count() > 0:
                    return node
            except gi.repository.GLib.Error:
                continue
    return None


def actions(node):
    action = node.get_action_iface()
    if action is None:
        return []
    return [action.get_action_name(i) for i in range(action.get_n_actions())]


def line(node):
    return "|".join([node.get_role_name(), node.get_name(), node.get_description(), ",".join(actions(node))])


def main():
    pid, command = int(sys.argv[1]), sys.argv[2]
    deadline = time.monotonic() + 20
    bar = None
    while bar is None and time.monotonic() < deadline:
        bar = toolbar(pid)
        if bar is None:
            time.sleep(0.3)
    if bar is None:
        return 1
    children = [bar.get_child_at_index(i) for i in range(bar.get_child_count())]
    if command == "tree":
        print(line(bar))
        for child in children:
            print("  " + line(child))
        return 0
    for child in children:
        if child.get_name() == sys.argv[3]:
            action = child.get_action_iface()
            names = actions(child)
            return 0 if action.do_action(names.index("Press")) else 1
    return 1


if __name__ == "__main__":
    sys.exit(main())
