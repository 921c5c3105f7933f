#!/usr/bin/python3
"""Walks the app the way a screen reader does, over AT-SPI alone, and reports what it heard.

Run inside a private session bus (`dbus-run-session`) with an X display: it starts the
accessibility bus, then the app, then finds the app on the registry and, step by step, reads the
tree and presses controls through their AT-SPI action, focusing each first as a user who moves
onto a control before pressing Enter does. It checks nothing
itself: it prints one JSON report of what each step observed, and the journey that runs it
compares that with what a listener should hear. It gives up, with a message in the report, only
when the road cannot go on (a control to press is not there).

Arguments: the app binary and a JSON plan: the card to press by its name ("card"), the series'
row count ("rowCount"), the row to press by its name ("row"), and how long to wait for each
change ("waitSeconds").
"""

import json
import os
import subprocess
import sys
import time

import pyatspi
from gi.repository import Gio, GLib

POLL_SECONDS = 0.25


class RoadBlocked(Exception):
    pass


def log(message):
    print(f'atspi_road: {message}', file=sys.stderr, flush=True)


def role(node):
    return node.getRoleName()


def states(node):
    return node.getState()


def has(node, state):
    try:
        return states(node).contains(state)
    except Exception:  # the node left the tree while it was being read
        return False


def children(node):
    try:
        return [child for child in node if child is not None]
    except Exception:
        return []


def walk(node):
    """Every node under `node`, in document order."""
    for child in children(node):
        yield child
        yield from walk(child)


def summary(node, focus=False):
    """What a screen reader says of a node: role, name, description, whether a toggle is pressed
    and, when asked, whether the node has focus."""
    if node is None:
        return None
    result = {'role': role(node), 'name': node.name, 'description': node.description}
    if role(node) == 'toggle button':
        result['pressed'] = has(node, pyatspi.STATE_PRESSED)
    if focus:
        result['focused'] = has(node, pyatspi.STATE_FOCUSED)
    return result


def wait_for(what, probe, seconds):
    """Polls `probe` until it returns something truthy; None when `seconds` pass first."""
    end = time.monotonic() + seconds
    while True:
        try:
            value = probe()
        except Exception:  # a node read while the page changes may vanish under us
            value = None
        if value:
            return value
        if time.monotonic() > end:
            log(f'gave up waiting for {what}')
            return None
        time.sleep(POLL_SECONDS)


def must(what, probe, seconds):
    value = wait_for(what, probe, seconds)
    if not value:
        raise RoadBlocked(f'no {what} within {seconds} s')
    return value


def accessibility_bus_up():
    """True once the launcher answers on the session bus: the app asks it where the bus is."""
    session = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    reply = session.call_sync(
        'org.freedesktop.DBus', '/org/freedesktop/DBus', 'org.freedesktop.DBus', 'NameHasOwner',
        GLib.Variant('(s)', ('org.a11y.Bus',)), GLib.VariantType('(b)'), Gio.DBusCallFlags.NONE, -1, None)
    return reply.unpack()[0]


def app_on_registry():
    desktop = pyatspi.Registry.getDesktop(0)
    for application in children(desktop):
        if application.name == 'Inkvoyage':
            return application
    return None


def document_of(application):
    for node in walk(application):
        if role(node) == 'document web':
            return node
    return None


def landmarks(document):
    return [node for node in children(document) if role(node) == 'landmark']


def main_landmark(document):
    """The main area: the one landmark the sidebar's named navigation is not."""
    unnamed = [node for node in landmarks(document) if not node.name]
    return unnamed[0] if len(unnamed) == 1 else None


def controls(root, roles=('push button', 'toggle button')):
    return [node for node in walk(root) if role(node) in roles]


def focused_control(document):
    """The deepest focused node in the page (the document itself counts only when nothing is)."""
    found = None
    for node in walk(document):
        if has(node, pyatspi.STATE_FOCUSED):
            found = node
    return found


def press(node):
    """Focuses a control, then runs its press action: a user on the control pressing Enter."""
    try:
        node.queryComponent().grabFocus()
    except NotImplementedError:
        pass
    action = node.queryAction()
    names = [action.getName(i) for i in range(action.nActions)]
    for wanted in ('press', 'click', 'activate'):
        if wanted in names:
            action.doAction(names.index(wanted))
            return
    raise RoadBlocked(f'"{node.name}" offers no press action, only {names}')


def control_named(root, name, roles=('push button', 'toggle button')):
    for node in controls(root, roles):
        if node.name == name:
            return node
    return None


def press_named(document, name, wait, roles=('push button', 'toggle button')):
    node = wait_for(f'a control named "{name}"', lambda: control_named(document, name, roles), wait)
    if node is None:
        seen = [control.name for control in controls(document, roles)]
        raise RoadBlocked(f'no control named "{name}"; the page offers {seen}')
    press(node)


def issue_rows(root):
    """A series' issue rows: the buttons of its list's items."""
    return [node for node in controls(root, ('push button',)) if role(node.parent) == 'list item']


def named_controls(root):
    return [summary(node) for node in controls(root)]


def page_controls(document, wait, tab, last_control):
    """Opens a tab from the sidebar and reads the main area's controls once `last_control` is in."""
    press_named(document, tab, wait)
    must(f'the {tab} page', lambda: control_named(main_landmark(document), last_control), wait)
    return named_controls(main_landmark(document))


def save_button(document):
    return next((node for node in controls(main_landmark(document)) if role(node) == 'toggle button'), None)


def save_button_reading(document, wanted):
    """The save button, once `wanted` holds for its name."""
    node = save_button(document)
    return node if node is not None and wanted(node.name) else None


def focused_on(document, name):
    node = focused_control(document)
    return node if node is not None and node.name == name else None


def home_step(document, wait, report):
    """The sidebar, and the main area once its eight cards are in (with "Browse library", nine)."""
    sidebar = must('the sidebar', lambda: next((n for n in landmarks(document) if n.name == 'Main'), None), wait)
    report['sidebar'] = named_controls(sidebar)
    must('eight catalogue cards', lambda: len(controls(main_landmark(document))) >= 9, wait)
    report['home'] = named_controls(main_landmark(document))


def series_step(document, wait, plan, report):
    """The series from its card: every row (those below the fold too), and where focus went."""
    press_named(main_landmark(document), plan['card'], wait)
    wait_for('all the rows', lambda: len(issue_rows(main_landmark(document))) == plan['rowCount'], wait)
    report['series'] = {
        'rows': [summary(node) for node in issue_rows(main_landmark(document))],
        'focus': summary(focused_control(document), focus=True),
    }


def save_step(document, wait, report):
    """The save button as it reads before and after a press; a second press leaves it unsaved."""
    unsaved = must('the save button', lambda: save_button(document), wait)
    name = unsaved.name
    report['save'] = [summary(unsaved)]
    press(unsaved)
    saved = must('the save button to change', lambda: save_button_reading(document, lambda now: now != name), wait)
    report['save'].append(summary(saved))
    press(saved)
    must('the save button back as it was', lambda: save_button_reading(document, lambda now: now == name), wait)


def reader_step(document, wait, plan, report):
    """The issue from its row: the page column as a listener meets it."""
    press_named(main_landmark(document), plan['row'], wait)
    first_page = must(
        'the first page image',
        lambda: next((n for n in walk(document) if role(n) == 'image' and n.name == 'Page 1'), None),
        wait,
    )
    region = first_page.parent
    # Focus moves as the view opens; a region that never takes it is reported as it stands.
    wait_for('focus on the page column', lambda: has(region, pyatspi.STATE_FOCUSED), wait)
    # Every page is in the column from the start, loaded or not; the tree may take a moment to
    # hold them all. Whatever is heard by then is reported.
    heard = lambda: [node.name for node in children(region) if role(node) == 'image']
    wait_for(f'all {plan["pages"]} pages', lambda: len(heard()) >= plan['pages'], wait)
    report['reader'] = {
        'region': summary(region, focus=True),
        'pages': heard(),
        'focus': summary(focused_control(document), focus=True),
    }


def back_step(document, wait, plan, report):
    """"← Back" to the series: focus should return to the row that opened the issue."""
    press_named(document, '← Back', wait, roles=('push button',))
    wait_for(f'focus back on "{plan["row"]}"', lambda: focused_on(document, plan['row']), wait)
    report['back'] = {'focus': summary(focused_control(document), focus=True)}


def walk_the_road(document, plan, report):
    wait = plan['waitSeconds']
    home_step(document, wait, report)
    series_step(document, wait, plan, report)
    save_step(document, wait, report)
    reader_step(document, wait, plan, report)
    back_step(document, wait, plan, report)
    # The other pages' controls: filter chips, theme and accent choices, switches.
    report['search'] = page_controls(document, wait, 'Search', 'Sci-Fi')
    report['favourites'] = page_controls(document, wait, 'Favourites', 'Mature')
    report['settings'] = page_controls(document, wait, 'Settings', 'Auto-mark as read')


def main():
    binary, plan = sys.argv[1], json.loads(sys.argv[2])
    report = {}
    # Only the report goes to stdout: what the bus and the app print goes with the log.
    bus = subprocess.Popen(['/usr/libexec/at-spi-bus-launcher', '--launch-immediately'], stdout=sys.stderr)
    app = None
    try:
        must('the accessibility bus', accessibility_bus_up, plan['waitSeconds'])
        os.environ['GNOME_ACCESSIBILITY'] = '1'
        os.environ.pop('NO_AT_BRIDGE', None)
        app = subprocess.Popen([binary], stdout=sys.stderr)
        application = must('the app on the accessibility registry', app_on_registry, plan['waitSeconds'] * 2)
        document = must('the window\'s document', lambda: document_of(application), plan['waitSeconds'])
        report['document'] = summary(document)
        walk_the_road(document, plan, report)
    except RoadBlocked as blocked:
        report['blocked'] = str(blocked)
    finally:
        if app is not None:
            app.terminate()
            try:
                app.wait(10)
            except subprocess.TimeoutExpired:
                app.kill()
        bus.terminate()
        bus.wait(10)
    print(json.dumps(report, ensure_ascii=False))


if __name__ == '__main__':
    main()
