#!/usr/bin/env python3
# Prints the screen centre "x y" of the showing control named NAME in the process PID, found
# through the accessibility bus; exits 1 when no such control shows within SECONDS.
import sys
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402


def walk(node):
    yield node
    for i in range(node.get_child_count()):
        child = node.get_child_at_index(i)
        if child is not None:
            yield from walk(child)


def find(pid, name):
    desktop = Atspi.get_desktop(0)
    for i in range(desktop.get_child_count()):
        app = desktop.get_child_at_index(i)
        if app is None or app.get_process_id() != pid:
            continue
        for node in walk(app):
            try:
                if node.get_name() != name or not node.get_state_set().contains(Atspi.StateType.SHOWING):
                    continue
                box = node.get_extents(Atspi.CoordType.SCREEN)
                if box.width > 0 and box.height > 0:
                    return box.x + box.width // 2, box.y + box.height // 2
            except gi.repository.GLib.Error:
                continue
    return None


def main():
    pid, name = int(sys.argv[1]), sys.argv[2]
    deadline = time.monotonic() + float(sys.argv[3] if len(sys.argv) > 3 else 20)
    while time.monotonic() < deadline:
        found = find(pid, name)
        if found:
            print(*found)
            return 0
        time.sleep(0.3)
    return 1


if __name__ == "__main__":
    sys.exit(main())
