#!/usr/bin/python3
"""A small assistive-technology client for the real-window test: it finds the
running program's widgets over AT-SPI (the accessibility bus of the session in
DBUS_SESSION_BUS_ADDRESS) by their accessible names, as a screen reader, voice
input or a desktop automation tool does, and reads or writes them.

Usage:
  atspi_client.py APP_PID set-text NAME TEXT
      Writes TEXT into the editable text whose accessible name is NAME (the
      EditableText interface's SetTextContents), then prints the text it holds.
  atspi_client.py APP_PID wait-label PREFIX SECONDS
      Waits until a label of the program shows a text that starts with PREFIX,
      and prints that text.
  atspi_client.py APP_PID list-items NAME
      Prints the rows of the list whose accessible name is NAME, one a line.
  atspi_client.py APP_PID get-text NAME
      Prints the text of the editable text whose accessible name is NAME.
Exit status: 0 on success, 1 when the widget or text is not found in time.
"""

import sys
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402


def application(pid):
    desktop = Atspi.get_desktop(0)
    for i in range(desktop.get_child_count()):
        app = desktop.get_child_at_index(i)
        if app is not None and app.get_process_id() == pid:
            return app
    return None


def walk(node, depth=0):
    """Every accessible below node, depth first (the window is shallow)."""
    if node is None or depth > 40:
        return
    yield node
    for i in range(node.get_child_count()):
        yield from walk(node.get_child_at_index(i), depth + 1)


def find(pid, accept, seconds):
    """The first accessible of the program that accept() takes, polling for up to
    seconds: the program registers on the bus only after it has started."""
    deadline = time.monotonic() + seconds
    while True:
        app = application(pid)
        if app is not None:
            for node in walk(app):
                try:
                    if accept(node):
                        return node
                except gi.repository.GLib.Error:
                    continue  # a widget that went away while we looked
        if time.monotonic() >= deadline:
            return None
        time.sleep(0.2)


def name_of(node):
    return node.get_name() or ""


def text_of(node):
    text = node.get_text_iface()
    if text is not None:
        return text.get_text(0, text.get_character_count())
    return name_of(node)


def set_text(pid, name, value):
    entry = find(pid, lambda n: name_of(n) == name and n.get_editable_text_iface() is not None, 20)
    if entry is None:
        print(f"no editable text named {name!r}", file=sys.stderr)
        return 1
    if not entry.get_editable_text_iface().set_text_contents(value):
        print(f"{name!r} refused the text", file=sys.stderr)
        return 1
    print(text_of(entry))
    return 0 if text_of(entry) == value else 1


def wait_label(pid, prefix, seconds):
    label = find(pid, lambda n: n.get_role() == Atspi.Role.LABEL and name_of(n).startswith(prefix), seconds)
    if label is None:
        print(f"no label starting with {prefix!r}", file=sys.stderr)
        return 1
    print(name_of(label))
    return 0


def list_items(pid, name):
    view = find(pid, lambda n: name_of(n) == name and n.get_role() == Atspi.Role.LIST, 10)
    if view is None:
        print(f"no list named {name!r}", file=sys.stderr)
        return 1
    for i in range(view.get_child_count()):
        item = view.get_child_at_index(i)
        if item is not None and item.get_role() == Atspi.Role.LIST_ITEM:
            print(name_of(item))
    return 0


def get_text(pid, name):
    entry = find(pid, lambda n: name_of(n) == name and n.get_editable_text_iface() is not None, 20)
    if entry is None:
        print(f"no editable text named {name!r}", file=sys.stderr)
        return 1
    print(text_of(entry))
    return 0


def main(argv):
    if len(argv) == 5 and argv[2] == "set-text":
        return set_text(int(argv[1]), argv[3], argv[4])
    if len(argv) == 5 and argv[2] == "wait-label":
        return wait_label(int(argv[1]), argv[3], float(argv[4]))
    if len(argv) == 4 and argv[2] == "list-items":
        return list_items(int(argv[1]), argv[3])
    if len(argv) == 4 and argv[2] == "get-text":
        return get_text(int(argv[1]), argv[3])
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
