#!/usr/bin/env python3
"""The FTP peer of the transfer tests: pyftpdlib on 127.0.0.1 with one user, a writable
folder "backups", a read-only folder "readonly" (the server answers 550 to writes there)
and a folder "slow" whose files are sent at a trickle, as from a server far away.

  ftp_server.py serve PORT ROOT USER PASSWORD
  ftp_server.py supervise PORT ROOT USER PASSWORD CONTROL

Under "supervise" the server runs as a child process that a test can kill and start again
from the Windows side by dropping a file named "kill" or "start" into CONTROL; the
supervisor answers with "killed" or "started". It ends when CONTROL/stop appears or when
it gets SIGTERM.
"""
import os
import signal
import socket
import subprocess
import sys
import time


def serve(port, root, user, password):
    from pyftpdlib.authorizers import DummyAuthorizer
    from pyftpdlib.handlers import DTPHandler, FTPHandler, ThrottledDTPHandler
    from pyftpdlib.servers import FTPServer
    import logging
    logging.basicConfig(level=logging.WARNING)
    auth = DummyAuthorizer()
    auth.add_user(user, password, root, perm="elradfmwMT")
    auth.override_perm(user, os.path.join(root, "readonly"), perm="elr", recursive=True)
    slow = os.path.realpath(os.path.join(root, "slow")) + os.sep

    class SlowWhereAsked(ThrottledDTPHandler):
        write_limit = 32 * 1024
        auto_sized_buffers = False  # full-sized buffers for every other transfer

        def send(self, data):
            name = getattr(self.file_obj, "name", "") or ""
            if isinstance(name, str) and os.path.realpath(name).startswith(slow):
                return ThrottledDTPHandler.send(self, data)
            return DTPHandler.send(self, data)

    handler = FTPHandler
    handler.authorizer = auth
    handler.dtp_handler = SlowWhereAsked
    handler.timeout = 30
    server = FTPServer(("127.0.0.1", port), handler)
    server.serve_forever()


def wait_port(port, up, limit=10.0):
    end = time.time() + limit
    while time.time() < end:
        try:
            socket.create_connection(("127.0.0.1", port), 0.2).close()
            if up:
                return True
        except OSError:
            if not up:
                return True
        time.sleep(0.05)
    return False


def supervise(port, root, user, password, control):
    os.makedirs(control, exist_ok=True)
    cmd = [sys.executable, os.path.abspath(__file__), "serve", str(port), root, user, password]
    child = [subprocess.Popen(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)]
    wait_port(port, True)
    running = [True]

    def end(*_):
        running[0] = False
    signal.signal(signal.SIGTERM, end)
    while running[0]:
        time.sleep(0.02)
        if os.path.exists(os.path.join(control, "stop")):
            break
        if os.path.exists(os.path.join(control, "kill")):
            child[0].kill()
            child[0].wait()
            os.remove(os.path.join(control, "kill"))
            open(os.path.join(control, "killed"), "w").close()
        if os.path.exists(os.path.join(control, "start")):
            if child[0].poll() is not None:
                child[0] = subprocess.Popen(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            wait_port(port, True)
            os.remove(os.path.join(control, "start"))
            open(os.path.join(control, "started"), "w").close()
    child[0].kill()
    child[0].wait()


if __name__ == "__main__":
    mode = sys.argv[1]
    port, root, user, password = int(sys.argv[2]), sys.argv[3], sys.argv[4], sys.argv[5]
    if mode == "serve":
        serve(port, root, user, password)
    else:
        supervise(port, root, user, password, sys.argv[6])
