#!/usr/bin/python3
"""Walks the client's windows over AT-SPI as a screen reader would and checks what it is told.

Every window shown gets the role a screen reader expects (the main window a frame, the others
dialogs, a modal run modal); every text field shown has a name; the grids expose only their
visible columns, and every button cell is named and has an action that works. The walk goes
through the main window, login, sign-up, personal centre, publish page, task management and a
chat window, pressing what a member would press, through AT-SPI actions only.
"""
import argparse
import sys
import time

import pyatspi

HIDDEN_COLUMNS = {"TASK_ID", "USER_ID", "OWNER_QQ", "Id", "TaskOwnerUsername", "TaskId",
                  "TaskOwnerId"}
BUTTON_CAPTIONS = {"联系对方", "操作"}
TEXT_ROLES = {pyatspi.ROLE_TEXT, pyatspi.ROLE_PASSWORD_TEXT, pyatspi.ROLE_ENTRY}
ACCOUNT, PASSWORD = "13800138001", "demo1234"

failures = []


def check(condition, message):
    if not condition:
        failures.append(message)
        print("FAIL:", message)
    return condition


def wait_for(find, timeout=15.0):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        found = find()
        if found:
            return found
        time.sleep(0.1)
    return None


def showing(node):
    return node is not None and node.getState().contains(pyatspi.STATE_SHOWING)


def descendants(node, keep, depth=0):
    """The showing descendants that `keep` accepts; hidden subtrees are not entered."""
    found = []
    if node is None or depth > 20:
        return found
    for child in node:
        if not showing(child):
            continue
        if keep(child):
            found.append(child)
        found.extend(descendants(child, keep, depth + 1))
    return found


def action_names(node):
    try:
        actions = node.queryAction()
    except NotImplementedError:
        return []
    return [actions.getName(i) for i in range(actions.nActions)]


def act(node, name):
    print(f"  {name} {node.getRoleName()} {node.name!r}", flush=True)
    actions = node.queryAction()
    for i in range(actions.nActions):
        if actions.getName(i).lower() == name.lower():
            return actions.doAction(i)
    raise AssertionError(f"{node.name!r} has no action {name}")


def window(app, role, name_part):
    for child in app:
        if child is not None and showing(child) and child.getRole() == role and \
                name_part in child.name:
            return child
    return None


def named(node, role, name):
    matches = descendants(node, lambda n: n.getRole() == role and n.name == name)
    return matches[0] if matches else None


def check_fields(where, top):
    fields = descendants(top, lambda n: n.getRole() in TEXT_ROLES)
    check(fields, f"{where}: no text field found")
    for field in fields:
        check(field.name.strip() != "", f"{where}: a text field without a name")
    return {field.name for field in fields}


def check_grid(where, table, columns):
    headers = [n.name for n in table if n is not None and
               n.getRole() == pyatspi.ROLE_TABLE_COLUMN_HEADER]
    cells = [n for n in table if n is not None and n.getRole() == pyatspi.ROLE_TABLE_CELL]
    hidden = HIDDEN_COLUMNS.intersection(headers)
    check(not hidden, f"{where}: hidden columns exposed: {sorted(hidden)}")
    check(table.queryTable().nColumns == columns,
          f"{where}: {table.queryTable().nColumns} columns, {columns} shown")
    buttons = [c for c in cells if c.name in BUTTON_CAPTIONS]
    check(buttons, f"{where}: no button cell")
    for cell in buttons:
        check("press" in [a.lower() for a in action_names(cell)],
              f"{where}: button cell {cell.name!r} cannot be pressed")
    for caption in {c.name for c in buttons}:
        check(caption in headers, f"{where}: the {caption!r} column has no header")
    return buttons


def check_role(where, node, role, modal=None):
    check(node.getRole() == role, f"{where}: role {node.getRoleName()}")
    if modal is not None:
        check(node.getState().contains(pyatspi.STATE_MODAL) == modal,
              f"{where}: modal state should be {modal}")


def press_navigation(frame, caption):
    button = wait_for(lambda: named(frame, pyatspi.ROLE_PUSH_BUTTON, caption) or
                      named(frame, pyatspi.ROLE_TOGGLE_BUTTON, caption))
    if not check(button, f"main window: no {caption!r} button"):
        return
    act(button, "press")


def dismiss_box(app, text):
    box = wait_for(lambda: next((w for w in app if w is not None and showing(w) and
                                 descendants(w, lambda n: text in n.name)), None))
    if not check(box, f"no message box saying {text!r}"):
        return
    check_role("message box", box, pyatspi.ROLE_ALERT) if box.getRole() == pyatspi.ROLE_ALERT \
        else check_role("message box", box, pyatspi.ROLE_DIALOG)
    ok = descendants(box, lambda n: n.getRole() == pyatspi.ROLE_PUSH_BUTTON)
    act(ok[0], "press")
    wait_for(lambda: not showing(box))


def walk(app):
    frame = wait_for(lambda: window(app, pyatspi.ROLE_FRAME, "Korvana"))
    if not check(frame, "the main window is no frame"):
        return
    check_role("main window", frame, pyatspi.ROLE_FRAME, modal=False)
    check_fields("task hall", frame)
    hall = wait_for(lambda: named(frame, pyatspi.ROLE_TABLE, "任务大厅"))
    if not check(hall, "task hall: no table"):
        return
    contacts = check_grid("task hall", hall, 5)

    # Not logged in: the contact button asks for a login, and the login window comes.
    act(contacts[0], "press")
    dismiss_box(app, "权限不足")
    login = wait_for(lambda: window(app, pyatspi.ROLE_DIALOG, "用户登录"))
    if not check(login, "login: no dialog"):
        return
    check_role("login", login, pyatspi.ROLE_DIALOG, modal=False)
    names = check_fields("login", login)
    check({"手机号", "密码"} <= names, f"login: fields named {sorted(names)}")

    # The sign-up runs modally over the login.
    act(named(login, pyatspi.ROLE_PUSH_BUTTON, "免费注册"), "press")
    signup = wait_for(lambda: window(app, pyatspi.ROLE_DIALOG, "注册"))
    if check(signup, "sign-up: no dialog"):
        check_role("sign-up", signup, pyatspi.ROLE_DIALOG, modal=True)
        names = check_fields("sign-up", signup)
        check({"帐号（手机号）", "密码", "确认密码", "绑定QQ号码", "淘宝店铺首页"} <= names,
              f"sign-up: fields named {sorted(names)}")
        act(named(signup, pyatspi.ROLE_PUSH_BUTTON, "取消"), "press")
        wait_for(lambda: not showing(signup))

    account = named(login, pyatspi.ROLE_TEXT, "手机号")
    password = named(login, pyatspi.ROLE_PASSWORD_TEXT, "密码") or \
        named(login, pyatspi.ROLE_TEXT, "密码")
    account.queryEditableText().setTextContents(ACCOUNT)
    password.queryEditableText().setTextContents(PASSWORD)
    act(named(login, pyatspi.ROLE_PUSH_BUTTON, "登录"), "press")
    check(wait_for(lambda: ACCOUNT in frame.name), "login: the main window never named the member")

    press_navigation(frame, "个人中心")
    centre = wait_for(lambda: named(frame, pyatspi.ROLE_TEXT, "帐号"))
    if check(centre, "personal centre: no field named 帐号"):
        names = check_fields("personal centre", frame)
        check({"帐号", "QQ号", "账户余额"} <= names, f"personal centre: fields {sorted(names)}")
        check(wait_for(lambda: centre.queryText().getText(0, -1) == ACCOUNT),
              "personal centre: the account field does not read the account")

    press_navigation(frame, "发布任务")
    price = wait_for(lambda: named(frame, pyatspi.ROLE_TEXT, "发布价格"))
    if check(price, "publish page: no field named 发布价格"):
        names = check_fields("publish page", frame)
        check({"发布人", "发布价格", "任务要求"} <= names, f"publish page: fields {sorted(names)}")

    press_navigation(frame, "任务管理")
    items = wait_for(lambda: named(frame, pyatspi.ROLE_TABLE, "我的任务"))
    if check(items, "task management: no table"):
        if check(wait_for(lambda: items.queryTable().nRows > 0), "task management: no rows"):
            check_grid("task management", items, 6)

    # A chat with the publisher of a task of someone else who takes chats.
    press_navigation(frame, "接单大厅")
    hall = wait_for(lambda: named(frame, pyatspi.ROLE_TABLE, "任务大厅"))
    table = hall.queryTable()
    row = next((r for r in range(table.nRows)
                if table.getAccessibleAt(r, 0).name not in (ACCOUNT, "15800001111")), None)
    if not check(row is not None, "task hall: no task to ask about"):
        return
    act(table.getAccessibleAt(row, 4), "press")
    chat = wait_for(lambda: window(app, pyatspi.ROLE_DIALOG, "聊天窗口"))
    if check(chat, "chat: no dialog"):
        check_role("chat", chat, pyatspi.ROLE_DIALOG, modal=False)
        names = check_fields("chat", chat)
        check({"输入消息", "任务要求"} <= names, f"chat: fields {sorted(names)}")
        check(named(chat, pyatspi.ROLE_TABLE, "聊天记录"), "chat: no conversation table")


def find_app(pid):
    desktop = pyatspi.Registry.getDesktop(0)
    for _ in range(150):
        for app in desktop:
            if app is not None and app.get_process_id() == pid:
                return app
        time.sleep(0.1)
    return None


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--pid", type=int, required=True)
    args = parser.parse_args()
    app = find_app(args.pid)
    if app is None:
        print("FAIL: the client is not on the accessibility bus")
        return 1
    try:
        walk(app)
    except Exception as error:  # a broken tree is a failure, not a crash of the check
        failures.append(f"the walk stopped: {error!r}")
        print("FAIL: the walk stopped:", repr(error))
    if failures:
        print(f"{len(failures)} accessibility failure(s)")
        return 1
    print("accessibility: every window checked")
    return 0


if __name__ == "__main__":
    sys.exit(main())
