#!/usr/bin/env python3
"""Failures of a whole cluster (scripts/cluster: PostgreSQL, service nodes, nginx), all on 127.0.0.1.

Usage: cluster_failure.py CASE SOURCE_ROOT KORVANA_SERVICE, CASE being one of

  node-killed       members poll, chat and publish through the balancer while one node of three
                    is killed (SIGKILL). Afterwards every chat message the service accepted
                    reaches its receiver, word for word, and no message is handed out twice
                    but in the one window a kill leaves open; no task is stored twice; the
                    balancer stops sending to the dead node.
  database-restart  the PostgreSQL server is stopped under two running nodes and started again:
                    meanwhile every node answers 503, afterwards each answers again by itself,
                    with the same process and the same sessions.

The window of the node-killed case: a poll's messages stay undelivered in the database until the
peer's TCP has acknowledged the answer, and the node then marks them delivered. Behind the
balancer that peer is nginx, which passes a complete answer on to the member. A node killed
after that acknowledgement and before its mark's commit leaves messages that the member has but
the database still holds as undelivered, claimed by the dead node: once the claim expires,
another node hands them out again. A node holds at most one such answer per member (its claim
keeps the member's other polls empty until the mark is made), so a repeat is allowed only for
the messages of the last answer with messages that the killed node gave that member, each at
most once more. Nothing else may arrive twice.

Children are started with posix_spawn; every wait is bounded.
"""

import http.client
import os
import shutil
import signal
import sys
import tempfile
import threading
import time
import urllib.parse

FAIL_TIMEOUT = 5  # the balancer's fail_timeout for a node (scripts/cluster)
CLAIM_SECONDS = 60  # how long a dead node's claim on a member's messages outlives it
PATIENCE = 60  # seconds for the cluster to start, for a node to recover


class Failure(Exception):
    pass


def spawn(argv, output_path, environment=None):
    """Starts argv with standard output and error into output_path; returns the pid."""
    actions = [
        (os.POSIX_SPAWN_OPEN, 0, "/dev/null", os.O_RDONLY, 0),
        (os.POSIX_SPAWN_OPEN, 1, output_path, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o600),
        (os.POSIX_SPAWN_DUP2, 1, 2),
    ]
    return os.posix_spawn(argv[0], argv, environment or os.environ, file_actions=actions)


def run(argv, folder):
    """Runs argv to its end (at most PATIENCE seconds); its output, or Failure."""
    path = os.path.join(folder, "run.out")
    pid = spawn(argv, path)
    deadline = time.monotonic() + PATIENCE
    while True:
        done, status = os.waitpid(pid, os.WNOHANG)
        if done:
            break
        if time.monotonic() > deadline:
            os.kill(pid, signal.SIGKILL)
            os.waitpid(pid, 0)
            raise Failure("%s did not end" % " ".join(argv))
        time.sleep(0.05)
    with open(path, encoding="utf-8", errors="replace") as out:
        text = out.read()
    if os.waitstatus_to_exitcode(status) != 0:
        raise Failure("%s failed: %s" % (" ".join(argv), text))
    return text


class Cluster:
    """scripts/cluster in a folder of its own, with its nodes' addresses and processes."""

    def __init__(self, root, service, folder, nodes, options):
        self.root, self.folder = root, folder
        self.work = os.path.join(folder, "cluster")
        self.out = os.path.join(folder, "cluster.out")
        argv = [os.path.join(root, "scripts/cluster"), "--nodes", str(nodes), "--work", self.work,
                "--service", service, "--"] + options
        self.pid = spawn(argv, self.out)
        deadline = time.monotonic() + PATIENCE
        while "cluster: logs in" not in self.output():
            ended = os.waitpid(self.pid, os.WNOHANG)[0] != 0
            if ended or time.monotonic() > deadline:
                if not ended:  # it stops whatever it started on SIGTERM
                    os.kill(self.pid, signal.SIGTERM)
                    os.waitpid(self.pid, 0)
                self.pid = None
                raise Failure("scripts/cluster did not start:\n" + self.output())
            time.sleep(0.1)
        lines = self.output().splitlines()
        self.api = lines[0].split("api=")[1].split()[0]
        self.nodes = []
        for line in lines:
            if line.startswith("cluster: node "):
                fields = dict(f.split("=", 1) for f in line.split()[3:])
                self.nodes.append({"api": fields["api"], "pid": int(fields["pid"])})
            if line.startswith("cluster: database "):
                self.database = line.split(" ", 2)[2]
        if len(self.nodes) != nodes:
            raise Failure("expected %d nodes:\n%s" % (nodes, self.output()))

    def output(self):
        with open(self.out, encoding="utf-8", errors="replace") as out:
            return out.read()

    def postgres(self, action):
        return run([os.path.join(self.root, "scripts/postgres"), action,
                    os.path.join(self.work, "postgres")], self.folder)

    def query(self, sql):
        """Rows of a query on the nodes' database, each a list of its columns."""
        text = run([shutil.which("psql") or "/usr/bin/psql", self.database, "-XAtq", "-F", "\t", "-c", sql], self.folder)
        return [line.split("\t") for line in text.splitlines() if line]

    def stop(self):
        if self.pid is None:
            return
        os.kill(self.pid, signal.SIGTERM)
        deadline = time.monotonic() + PATIENCE
        while not os.waitpid(self.pid, os.WNOHANG)[0]:
            if time.monotonic() > deadline:
                os.kill(self.pid, signal.SIGKILL)
                os.waitpid(self.pid, 0)
                break
            time.sleep(0.1)
        self.pid = None
        run([os.path.join(self.root, "scripts/postgres"), "remove",
             os.path.join(self.work, "postgres")], self.folder)

    def logs(self):
        text = ""
        for name in sorted(os.listdir(self.work)):
            if name.startswith("node") and name.endswith(".log"):
                with open(os.path.join(self.work, name), errors="replace") as log:
                    text += "--- %s\n%s" % (name, "".join(log.readlines()[-15:]))
        return text


class Answer:
    def __init__(self, status, node, body, sent):
        self.status, self.node, self.body, self.sent = status, node, body, sent


def call(address, method, target, form=None):
    """One request on a connection of its own; status 0 when no answer came."""
    sent = time.monotonic()
    connection = http.client.HTTPConnection(address, timeout=10)
    try:
        # Spaces as %20, as the client sends them.
        body = urllib.parse.urlencode(form, quote_via=urllib.parse.quote) if form else None
        headers = {"Content-Type": "application/x-www-form-urlencoded"} if form is not None else {}
        connection.request(method, target, body=body, headers=headers)
        response = connection.getresponse()
        return Answer(response.status, response.getheader("X-Korvana-Node", ""),
                      response.read().decode("utf-8"), sent)
    except (OSError, http.client.HTTPException):
        return Answer(0, "", "", sent)
    finally:
        connection.close()


def text_of(body, tag):
    start = body.find("<%s>" % tag)
    end = body.find("</%s>" % tag)
    return body[start + len(tag) + 2:end] if 0 <= start < end else None


def messages_of(body):
    """(sender id, content) of each message in a GetMessages answer."""
    found = []
    for record in body.split("<Message>")[1:]:
        content = text_of(record, "Content")
        for entity, character in (("&lt;", "<"), ("&gt;", ">"), ("&quot;", '"'), ("&apos;", "'"),
                                  ("&amp;", "&")):
            content = content.replace(entity, character)
        found.append((text_of(record, "View_SenderId"), content))
    return found


def sign_up_and_log_in(api, account):
    answer = call(api, "POST", "/user",
                  {"username": account, "password": "secret1", "qq": "1", "shopurl": "u"})
    if answer.status != 200:
        raise Failure("sign-up of %s: %d %s" % (account, answer.status, answer.body))
    query = urllib.parse.urlencode({"username": account, "password": "secret1"})
    answer = call(api, "GET", "/user?" + query)
    token, member = text_of(answer.body, "View_Token"), text_of(answer.body, "Id")
    if answer.status != 200 or not token or not member:
        raise Failure("log-in of %s: %d %s" % (account, answer.status, answer.body))
    return token, member


def expect(condition, problem, problems):
    if not condition:
        problems.append(problem)


# --- a node killed under load --------------------------------------------------------------------

class Member:
    def __init__(self, index, token, member_id):
        self.index, self.token, self.id = index, token, member_id
        self.partner = None
        self.task = None
        self.sent = []  # (content, status)
        self.lock = threading.Lock()
        self.polls = []  # Answer of every poll, in the order they arrived
        self.received = []  # (content, sender id, node, poll number)


def node_killed(root, service, folder):
    cluster = Cluster(root, service, folder, 3, [
        "--cheap-password-hashes", "--sign-ups-per-address", "1000", "--chats-per-minute",
        "100000", "--chats-per-receiver", "100000", "--tasks-per-day", "100000"])
    try:
        return node_killed_in(cluster)
    except Failure as failure:
        raise Failure("%s\n%s" % (failure, cluster.logs()))
    finally:
        cluster.stop()


def node_killed_in(cluster):
    api = cluster.api
    members = []
    for index in range(6):
        token, member_id = sign_up_and_log_in(api, "1390000%04d" % index)
        members.append(Member(index, token, member_id))
    for member in members:
        member.partner = members[member.index ^ 1]
        note = "chat task of %d" % member.index
        if call(api, "POST", "/task?token=" + member.token,
                {"price": "99", "note": note}).status != 200:
            raise Failure("publishing the chat task of member %d" % member.index)
        member.task = cluster.query("select id from tasks where note = '%s'" % note)[0][0]

    stop_sending = threading.Event()
    stop_polling = threading.Event()
    published = []  # (note, status)
    tried = []  # (sent, node header) of every request through the balancer

    def chat(member):
        number = 0
        while not stop_sending.is_set():
            number += 1
            # Characters the XML escapes and the form encodes, to show a damaged message.
            content = "m %d>%d #%d a=b&c <%%>" % (member.index, member.partner.index, number)
            answer = call(api, "POST", "/chat?token=" + member.token, {
                "Content": content, "Receiver": member.partner.id, "RelateTask": member.task})
            member.sent.append((content, answer.status))
            tried.append((answer.sent, answer.node))
            time.sleep(0.05)

    def poll(member):
        while not stop_polling.is_set():
            answer = call(api, "GET", "/get-message?token=" + member.token)
            tried.append((answer.sent, answer.node))
            with member.lock:
                member.polls.append(answer)
                if answer.status == 200:
                    for sender, content in messages_of(answer.body):
                        member.received.append((content, sender, answer.node, len(member.polls)))
            time.sleep(0.05)

    def publish():
        number = 0
        while not stop_sending.is_set():
            number += 1
            note = "published #%d" % number
            answer = call(api, "POST", "/task?token=" + members[0].token,
                          {"price": "50", "note": note})
            published.append((note, answer.status))
            tried.append((answer.sent, answer.node))
            time.sleep(0.1)

    threads = [threading.Thread(target=chat, args=(m,)) for m in members]
    threads += [threading.Thread(target=publish)]
    # Two pollers for each member, as two clients on one session: their polls overlap and reach
    # different nodes at once, so only a claim all nodes share keeps a message from going twice.
    pollers = [threading.Thread(target=poll, args=(m,)) for m in members for _ in range(2)]
    for thread in threads + pollers:
        thread.start()
    problems = []
    try:
        time.sleep(4)
        victim = cluster.nodes[0]
        answered_before = sum(1 for _, node in tried if node.endswith(victim["api"]))
        os.kill(victim["pid"], signal.SIGKILL)
        killed_at = time.monotonic()
        time.sleep(8)
        stop_sending.set()
        for thread in threads:
            thread.join(timeout=PATIENCE)
        stopped_at = time.monotonic()

        # Everything stored reaches its receiver: at most a dead node's claim later, then one
        # more round of polls, which would show a repeat behind the last message.
        stored = cluster.query(
            "select m.content, s.id, r.id from messages m join members s on s.id = m.sender_id "
            "join members r on r.id = m.receiver_id where m.content like 'm %'")
        deadline = time.monotonic() + CLAIM_SECONDS + 30
        while time.monotonic() < deadline:
            got = {(c, m.id) for m in members for c, _, _, _ in m.received}
            if all((content, receiver) in got for content, _, receiver in stored):
                break
            time.sleep(0.5)
        time.sleep(2)
    finally:
        stop_sending.set()
        stop_polling.set()
        for thread in threads + pollers:
            thread.join(timeout=PATIENCE)

    expect(answered_before > 0, "the node killed had answered nothing before", problems)
    # The nodes kept answering: polls reached the other nodes after the kill.
    later = [a for m in members for a in m.polls if a.sent > killed_at and a.status == 200]
    expect(len(later) > 0, "no poll was answered after the kill", problems)

    by_content = {}
    for content, sender, receiver in stored:
        by_content.setdefault(content, []).append((sender, receiver))
    for member in members:
        for content, status in member.sent:
            copies = by_content.get(content, [])
            if status == 200:
                expect(len(copies) == 1, "accepted message %r stored %d times" % (content, len(copies)),
                       problems)
            else:
                expect(len(copies) <= 1, "refused message %r stored %d times" % (content, len(copies)),
                       problems)
            for sender, receiver in copies:
                expect((sender, receiver) == (member.id, member.partner.id),
                       "message %r stored from %s to %s" % (content, sender, receiver), problems)

    victim_node = victim["api"]
    repeats = 0
    for member in members:
        # The last answer with messages that the killed node gave this member.
        window = set()
        for number, answer in enumerate(member.polls, 1):
            if answer.node == victim_node and answer.status == 200 and messages_of(answer.body):
                window = {(content, number) for content, _, _, n in member.received if n == number}
        window_contents = {content for content, _ in window}
        counts = {}
        for content, sender, node, _ in member.received:
            counts[content] = counts.get(content, 0) + 1
            expect(sender == member.partner.id and content in by_content,
                   "member %d received %r from %s, which was not sent to it" % (
                       member.index, content, sender), problems)
        for content, count in counts.items():
            allowed = 2 if content in window_contents else 1
            repeats += min(count, allowed) - 1
            expect(count <= allowed, "member %d received %r %d times%s" % (
                member.index, content, count,
                " (in the killed node's last answer)" if allowed == 2 else ""), problems)
        for content, copies in by_content.items():
            if any(receiver == member.id for _, receiver in copies):
                expect(content in counts, "message %r never reached member %d" % (
                    content, member.index), problems)

    notes = {}
    for note, count in cluster.query(
            "select note, count(*) from tasks where note like 'published #%' group by note"):
        notes[note] = int(count)
    for note, status in published:
        count = notes.get(note, 0)
        if status == 200:
            expect(count == 1, "publication %r answered 200 is stored %d times" % (note, count),
                   problems)
        else:
            expect(count <= 1, "publication %r stored %d times" % (note, count), problems)
    expect(len(notes) == sum(1 for _, count in notes.items() if count == 1),
           "a task was stored twice", problems)

    # The balancer leaves the dead node out: once for each of the requests on their way when it
    # fell, then at most once each fail_timeout, when nginx tries it again.
    after = [node for sent, node in tried if killed_at < sent < stopped_at]
    attempts = sum(1 for node in after if victim_node in node)
    allowed = len(threads) + len(pollers) + int((stopped_at - killed_at) / FAIL_TIMEOUT) + 1
    expect(attempts <= allowed, "the balancer tried the dead node %d times in %.0f s after the "
           "kill, of %d requests (at most %d allowed)" % (
               attempts, stopped_at - killed_at, len(after), allowed), problems)
    if problems:
        raise Failure("\n".join(problems[:30]))
    delivered = sum(len(m.received) for m in members)
    return ("%d messages stored, %d received (%d again from the killed node's last answers), %d "
            "publications; the dead node tried %d times of %d requests after the kill" % (
                len(stored), delivered, repeats, len(published), attempts, len(after)))


# --- the database restarted ----------------------------------------------------------------------

def database_restart(root, service, folder):
    cluster = Cluster(root, service, folder, 2, ["--cheap-password-hashes", "--tasks-per-day", "100"])
    try:
        return database_restart_in(cluster)
    except Failure as failure:
        raise Failure("%s\n%s" % (failure, cluster.logs()))
    finally:
        cluster.stop()


def database_restart_in(cluster):
    token, _ = sign_up_and_log_in(cluster.api, "13900009999")
    requests = [
        ("GET", "/tasks?price="),
        ("GET", "/user?token=" + token),
        ("GET", "/get-message?token=" + token),
        ("GET", "/user/online"),
        ("POST", "/task?token=" + token),
    ]

    def statuses(node):
        found = []
        for number, (method, target) in enumerate(requests):
            form = {"price": "99", "note": "restart %d" % number} if method == "POST" else None
            found.append(call(node["api"], method, target, form).status)
        return found

    problems = []
    for node in cluster.nodes:
        before = statuses(node)
        expect(before == [200] * len(requests), "node %s before the stop: %s" % (
            node["api"], before), problems)
    if problems:
        raise Failure("\n".join(problems))

    cluster.postgres("stop")
    for node in cluster.nodes:
        down = statuses(node)
        expect(down == [503] * len(requests), "node %s while the database is down: %s "
               "(requests: %s)" % (node["api"], down, [t for _, t in requests]), problems)
    through = call(cluster.api, "GET", "/tasks?price=")
    expect(through.status == 503, "the balancer while the database is down: %d" % through.status,
           problems)

    cluster.postgres("start")
    for node in cluster.nodes:
        deadline = time.monotonic() + PATIENCE
        after = statuses(node)
        while after != [200] * len(requests) and time.monotonic() < deadline:
            time.sleep(0.5)
            after = statuses(node)
        expect(after == [200] * len(requests), "node %s after the restart: %s" % (
            node["api"], after), problems)
        expect(os.waitpid(cluster.pid, os.WNOHANG)[0] == 0 and os.path.exists(
            "/proc/%d" % node["pid"]), "node %s did not live through it" % node["api"], problems)
    ended = [line for line in cluster.output().splitlines() if "ended" in line]
    expect(not ended, "scripts/cluster saw a node end: %s" % ended, problems)
    if problems:
        raise Failure("\n".join(problems))
    return "two nodes answered 503 while the database was down and 200 again after it came back"


def main():
    if len(sys.argv) != 4 or sys.argv[1] not in ("node-killed", "database-restart"):
        print(__doc__, file=sys.stderr)
        return 2
    case, root, service = sys.argv[1:]
    # A short folder: the database server's socket path must fit in 108 bytes.
    with tempfile.TemporaryDirectory(prefix="korvana-fail.") as folder:
        try:
            test = node_killed if case == "node-killed" else database_restart
            print("PASS: " + test(root, os.path.abspath(service), folder))
            return 0
        except Failure as failure:
            print("FAIL: %s" % failure)
            return 1


if __name__ == "__main__":
    sys.exit(main())
