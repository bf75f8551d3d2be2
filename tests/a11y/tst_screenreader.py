#!/usr/bin/python3
# What a screen reader finds in the running program, read through the accessibility bus.
"""Checks the program as a screen reader meets it: through AT-SPI, the bus that Orca reads Qt
programs by, never through the widgets themselves.

Usage: tst_screenreader.py PROGRAM SCHEMA_SQL [unittest arguments, e.g. a test name]

Each test starts the real program from a copy in a temporary folder, with a data file of the
accounts it asks for, on a private X server and a private session bus (the script runs itself
again under dbus-run-session), with Qt's accessibility switched on as a screen reader would
switch it on. A new case is one more test_ method: find what it needs with find() / find_all()
from self.window, wait for it with wait_for(), and act on it through AT-SPI (an action's
doAction, a table's addRowSelection) as a screen reader would.
"""

import os
import shutil
import sqlite3
import subprocess
import sys
import tempfile
import time
import unittest

import pyatspi
from gi.repository import Atspi, GLib

PROGRAM = ""
SCHEMA = ""

MAIN_WINDOW = "栗墨帐号备忘录"
EDIT_WINDOW = "添加/修改"
CAPTIONS = ["所属网站:", "登录地址:", "帐号名称:", "登录密码:",
            "绑定邮箱:", "绑定手机:", "密码保护:", "备注信息:"]
FIELDS = ["WebSite", "LoginURL", "UserName", "UserPasswd",
          "UserMail", "UserMobile", "Protection", "Remark"]
COPY_FIELDS = ["UserName", "UserPasswd", "UserMail", "UserMobile"]
# A press that the program answers only after its window has closed would hang a screen reader.
PRESS_TIMEOUT = 1.0

ACCOUNTS = [
    dict(WebSite="示例网站", LoginURL="https://example.com/login", UserName="alice",
         UserPasswd="s3cret", UserMail="alice@example.com", UserMobile="13800000000",
         Protection="问题：答案", Remark="备注"),
    dict(WebSite="第二个网站", LoginURL="https://two.example/", UserName="bob",
         UserPasswd="pw-two", UserMail="bob@example.com", UserMobile="13900000000",
         Protection="无", Remark="第二"),
    dict(WebSite="第三个网站", LoginURL="https://three.example/", UserName="carol",
         UserPasswd="pw-three", UserMail="carol@example.com", UserMobile="13700000000",
         Protection="无", Remark="第三"),
]


def descendants(node):
    """Every node below `node`, depth first, in the order a screen reader walks them."""
    for child in node:
        if child is not None:
            yield child
            yield from descendants(child)


def find_all(node, role=None, name=None):
    """The nodes below `node` with this role name (pyatspi's, e.g. "push button") and name."""
    return [n for n in descendants(node)
            if (role is None or n.getRoleName() == role) and (name is None or n.name == name)]


def find(node, role=None, name=None):
    """The first node below `node` with this role name and name, or None."""
    return next(iter(find_all(node, role, name)), None)


def wait_for(what, condition, timeout=30.0):
    """Polls `condition` until it gives something true and returns that; fails after `timeout`
    seconds, naming `what`. A node that goes away meanwhile counts as not there yet."""
    deadline = time.monotonic() + timeout
    while True:
        try:
            value = condition()
        except GLib.Error:  # the tree changed under the walk
            value = None
        if value:
            return value
        if time.monotonic() > deadline:
            raise AssertionError(f"not seen within {timeout:.0f} s: {what}")
        time.sleep(0.1)


def action_names(node):
    """The names of the node's actions, in lower case."""
    action = node.queryAction()
    return [action.getName(i).lower() for i in range(action.nActions)]


def press(node):
    """Presses `node` as a screen reader does, and returns how long the call took, in seconds."""
    names = action_names(node)
    assert "press" in names, f"{node.name} has no press action: {names}"
    start = time.monotonic()
    node.queryAction().doAction(names.index("press"))
    return time.monotonic() - start


def labels_of(node):
    """The names of the nodes that label `node` (its labelled-by relation)."""
    names = []
    for relation in node.get_relation_set():
        if relation.get_relation_type() == Atspi.RelationType.LABELLED_BY:
            names += [relation.get_target(i).name for i in range(relation.get_n_targets())]
    return names


def text_of(node):
    """What a text node holds."""
    return Atspi.Text.get_text(node, 0, Atspi.Text.get_character_count(node))


def application_of(process):
    """The program's application node on the bus; None while it is not there yet."""
    for app in pyatspi.Registry.getDesktop(0):
        if app is not None and app.get_process_id() == process.pid:
            # Read the tree afresh each time, as it changes under us.
            app.set_cache_mask(Atspi.Cache.NONE)
            return app
    return None


def close_program(process, log):
    """Ends the program (its windows need no saving) and closes its output."""
    process.terminate()
    try:
        process.wait(10)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()
    log.close()


class XServer:
    """A private Xvfb; it picks a free display and tells us which."""

    def __init__(self):
        read_end, write_end = os.pipe()
        self.process = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x800x24",
             "-nolisten", "tcp"], pass_fds=(write_end,), stderr=subprocess.DEVNULL)
        os.close(write_end)
        number = b""
        while not number.endswith(b"\n"):
            chunk = os.read(read_end, 16)
            if not chunk:
                raise RuntimeError("Xvfb gave no display")
            number += chunk
        os.close(read_end)
        self.display = ":" + number.decode().strip()

    def stop(self):
        self.process.terminate()
        self.process.wait(10)


class ScreenReaderTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.x = XServer()

    @classmethod
    def tearDownClass(cls):
        cls.x.stop()

    def setUp(self):
        self.start_program(ACCOUNTS)

    def start_program(self, accounts):
        """Starts the program on a data file of `accounts` (dicts of column values) and waits
        for its main window on the bus: self.app and self.window. It is closed after the test."""
        folder = tempfile.TemporaryDirectory()
        self.addCleanup(folder.cleanup)
        program = shutil.copy(PROGRAM, folder.name)
        db = sqlite3.connect(os.path.join(folder.name, "AccountData.dat"))
        with open(SCHEMA, encoding="utf-8") as schema:
            db.executescript(schema.read())
        for account in accounts:
            db.execute(f"INSERT INTO UserAccount ({', '.join(account)}) VALUES "
                       f"({', '.join('?' * len(account))})", list(account.values()))
        db.commit()
        db.close()

        env = dict(os.environ, DISPLAY=self.x.display, QT_QPA_PLATFORM="xcb",
                   QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
        # The program must expose its web page by itself, whatever the caller's environment.
        for name in ("QTWEBENGINE_CHROMIUM_FLAGS", "QTWEBENGINE_ENABLE_LINUX_ACCESSIBILITY",
                     "WAYLAND_DISPLAY"):
            env.pop(name, None)
        if os.geteuid() == 0:
            env["QTWEBENGINE_DISABLE_SANDBOX"] = "1"

        # Now and then a program here cannot reach the X server at all; start it again then.
        for attempt in range(3):
            log = tempfile.TemporaryFile(dir=folder.name)
            process = subprocess.Popen([program], env=env, cwd=folder.name, stdout=log,
                                       stderr=subprocess.STDOUT)
            self.addCleanup(close_program, process, log)
            self.app = wait_for("the program on the accessibility bus",
                                lambda: application_of(process) or process.poll() is not None)
            if self.app is not True:
                break
            log.seek(0)
            output = log.read()[-3000:].decode(errors="replace")
            if attempt == 2 or "could not connect to display" not in output:
                self.fail(f"the program ended at start-up; the end of its output:\n{output}")
        self.window = wait_for(f'the window "{MAIN_WINDOW}"',
                               lambda: find(self.app, "frame", MAIN_WINDOW))

    def select_account(self, row):
        """Selects a row of the account list, as a screen reader's "select" does."""
        table = wait_for("the account list", lambda: find(self.window, "table", "帐号列表"))
        self.assertTrue(table.add_row_selection(row))

    def edit_window(self):
        return wait_for(f'the window "{EDIT_WINDOW}"',
                        lambda: find(self.app, "dialog", EDIT_WINDOW))

    def toolbar_button(self, name):
        return wait_for(f'the button "{name}"', lambda: find(self.window, "push button", name))

    def detail_rows(self):
        """The detail page's rows as (caption, value) as read out, once the page has eight."""
        def rows():
            view = find(self.window, name="帐号详细信息")
            document = view and find(view, "document web")
            table = document and find(document, "table")
            if not table:
                return None
            cells = [[cell.name.strip() for cell in row] for row in find_all(table, "table row")]
            return cells if len(cells) == 8 and all(len(row) == 2 for row in cells) else None
        return wait_for("the detail page's eight rows", rows)

    def test_detail_page_reads_the_selected_account(self):
        account = ACCOUNTS[0]
        self.select_account(0)
        self.assertEqual(self.detail_rows(), [[caption, account[field]]
                                              for caption, field in zip(CAPTIONS, FIELDS)])

        document = find(find(self.window, name="帐号详细信息"), "document web")
        copy_links = [link for link in find_all(document, "link")
                      if link.description == "点击复制"]
        self.assertEqual([link.name for link in copy_links],
                         [account[field] for field in COPY_FIELDS])
        for link in copy_links:
            self.assertGreater(link.get_n_actions(), 0, f"{link.name} cannot be pressed")


    def test_add_pressed_through_the_bus_returns_at_once(self):
        took = press(self.toolbar_button("添加"))
        self.assertLess(took, PRESS_TIMEOUT, "the press waited for the edit window")
        window = self.edit_window()
        # Pressed again while the window is open: back at once, and no second window.
        took = press(self.toolbar_button("添加"))
        self.assertLess(took, PRESS_TIMEOUT, "the second press waited")
        time.sleep(1)
        self.assertEqual(len(find_all(self.app, "dialog", EDIT_WINDOW)), 1)
        self.assertIsNotNone(find(window, "push button", "保存"))

    def test_every_edit_field_is_found_by_its_caption_when_filled(self):
        account = ACCOUNTS[0]
        self.select_account(0)
        self.assertLess(press(self.toolbar_button("修改")), PRESS_TIMEOUT)
        window = self.edit_window()
        wait_for("the account in the fields",
                 lambda: [n for n in find_all(window, "text", "备注信息")
                          if text_of(n) == account["Remark"]])

        for caption, field_name in zip(CAPTIONS, FIELDS):
            name = caption.rstrip(":")
            with self.subTest(name):
                fields = [n for n in find_all(window, name=name)
                          if n.getRoleName() in ("combo box", "text")]
                self.assertTrue(fields, f"no field named {name}")
                field = fields[0]
                self.assertEqual(labels_of(field), [caption])
                # A combo box's text is in its text field, named by the caption too.
                text = field if field.getRoleName() == "text" else find(field, "text", name)
                self.assertIsNotNone(text, f"{name} has no text field named by its caption")
                self.assertEqual(text_of(text), account[field_name])

        for name, key in (("保存", "s"), ("取消", "c")):
            button = find(window, "push button", name)
            self.assertIsNotNone(button, name)
            action = button.queryAction()
            bindings = [action.getKeyBinding(i).lower() for i in range(action.nActions)]
            self.assertTrue(any(key in binding for binding in bindings), f"{name}: {bindings}")
        self.assertIsNotNone(find(window, "image", "图标"))
        self.assertEqual(len(find_all(window, "separator", "分隔线")), 2)

    def test_status_bar_links_are_links(self):
        for name in ("使用说明 [帮助]", "帐号备忘录"):
            link = wait_for(f'the link "{name}"',
                            lambda: next((n for n in find_all(self.window, "link")
                                          if n.name.startswith(name)), None))
            self.assertIn("press", action_names(link), f"{name} cannot be pressed")
            self.assertTrue(link.get_state_set().contains(Atspi.StateType.FOCUSABLE), name)

if __name__ == "__main__":
    if os.environ.get("MEMO_PRIVATE_BUS") != "1":
        # Never the desktop's own bus: a session bus of our own, with its own AT-SPI bus.
        os.environ["MEMO_PRIVATE_BUS"] = "1"
        os.execvp("dbus-run-session", ["dbus-run-session", "--", sys.executable, *sys.argv])
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    PROGRAM, SCHEMA = sys.argv[1], sys.argv[2]
    unittest.main(argv=[sys.argv[0], *sys.argv[3:]], verbosity=2)
