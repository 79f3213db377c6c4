#!/usr/bin/python3
# A plain GTK 3 window on $DISPLAY (with GDK's own client leader window beside it), for the tests
# of programs whose main loop blocks. Says "shown" once the window is mapped; on the line
# "block MS" from stdin it says "blocking" and keeps its main loop busy for MS milliseconds, as a
# program working in a callback, then says "free". Ends when stdin closes.
import sys
import time

import gi

gi.require_version("Gtk", "3.0")
from gi.repository import GLib, Gtk  # noqa: E402


def say(line):
    print(line, flush=True)


def obey(channel, condition):
    line = channel.readline()
    if not line:
        Gtk.main_quit()
        return False
    if line.startswith("block "):
        say("blocking")
        time.sleep(int(line.split()[1]) / 1000)
        say("free")
    return True


def shown(widget, event):
    say("shown")
    return False


window = Gtk.Window(title="vt-gtk-window")
window.set_default_size(240, 120)
window.connect("map-event", shown)
window.connect("destroy", Gtk.main_quit)
window.show_all()
GLib.io_add_watch(GLib.IOChannel.unix_new(sys.stdin.fileno()), GLib.PRIORITY_DEFAULT, GLib.IO_IN | GLib.IO_HUP, obey)
Gtk.main()
