"""A real FTP server for tests: pyftpdlib on a free loopback port over a given root.

Prints the port on the first line of stdout and serves until stdin closes. With
--certfile it offers TLS (AUTH TLS). Every password received is logged to --log as
"PASS tls" or "PASS clear", so a test can tell whether it crossed the wire in the clear.
"""
import argparse
import logging
import os
import sys
import threading

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", required=True)
    parser.add_argument("--user", required=True)
    parser.add_argument("--password", required=True)
    parser.add_argument("--log", required=True)
    parser.add_argument("--certfile")
    args = parser.parse_args()

    base = FTPHandler
    if args.certfile:
        from pyftpdlib.handlers import TLS_FTPHandler
        base = TLS_FTPHandler

    class RecordingHandler(base):
        def ftp_PASS(self, line):
            secure = getattr(self, "_ssl_established", False)
            with open(args.log, "a") as log:
                log.write("PASS %s\n" % ("tls" if secure else "clear"))
            return super().ftp_PASS(line)

    if args.certfile:
        RecordingHandler.certfile = args.certfile
    authorizer = DummyAuthorizer()
    authorizer.add_user(args.user, args.password, args.root, perm="elradfmwMT")
    RecordingHandler.authorizer = authorizer
    RecordingHandler.timeout = 60
    logging.basicConfig(level=logging.WARNING)

    server = FTPServer(("127.0.0.1", 0), RecordingHandler)
    print(server.socket.getsockname()[1], flush=True)

    def exit_when_stdin_closes():
        sys.stdin.read()
        os._exit(0)

    threading.Thread(target=exit_when_stdin_closes, daemon=True).start()
    server.serve_forever()


if __name__ == "__main__":
    main()
