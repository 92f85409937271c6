#!/usr/bin/python3
"""FTP server for the tests: serves one folder on 127.0.0.1 on a free port.

Prints "PORT <n>" once it listens, then serves until its standard input closes
(the test process ended or let it go) or it is terminated.
"""
import argparse
import logging
import os
import sys
import threading

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler, ThrottledDTPHandler
from pyftpdlib.servers import FTPServer


def parse_arguments():
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", required=True)
    parser.add_argument("--user", default="")
    parser.add_argument("--password", default="")
    parser.add_argument("--anonymous", action="store_true",
                        help="accept anonymous logins as well as --user")
    parser.add_argument("--writable", action="store_true")
    parser.add_argument("--download-limit", type=int, default=0, help="bytes per second sent")
    parser.add_argument("--upload-limit", type=int, default=0, help="bytes per second received")
    parser.add_argument("--command-log", default="")
    parser.add_argument("--verbose", action="store_true")
    return parser.parse_args()


def make_handler(args):
    authorizer = DummyAuthorizer()
    permissions = "elradfmwMT" if args.writable else "elr"
    if args.user:
        authorizer.add_user(args.user, args.password, args.root, perm=permissions)
    if not args.user or args.anonymous:
        authorizer.add_anonymous(args.root, perm=permissions)

    log = open(args.command_log, "a", buffering=1, encoding="utf-8") if args.command_log else None

    class Handler(FTPHandler):
        def pre_process_command(self, line, cmd, arg):
            # Logged before the reply goes out, so a client that got its answer finds it here.
            if log is not None:
                log.write(("PASS ******" if cmd == "PASS" else line) + "\n")
            super().pre_process_command(line, cmd, arg)

    Handler.authorizer = authorizer
    Handler.banner = "Orvella test FTP server ready."
    # The default three-second pause after a failed login only slows the tests down.
    Handler.auth_failed_timeout = 0.05
    if args.download_limit or args.upload_limit:
        class Throttled(ThrottledDTPHandler):
            pass
        Throttled.write_limit = args.download_limit
        Throttled.read_limit = args.upload_limit
        Handler.dtp_handler = Throttled
    return Handler


def exit_when_stdin_closes():
    try:
        while sys.stdin.buffer.read(4096):
            pass
    finally:
        os._exit(0)


def main():
    args = parse_arguments()
    logging.basicConfig(level=logging.DEBUG if args.verbose else logging.WARNING,
                        stream=sys.stderr)
    server = FTPServer(("127.0.0.1", 0), make_handler(args))
    server.max_cons = 256
    server.max_cons_per_ip = 0
    threading.Thread(target=exit_when_stdin_closes, daemon=True).start()
    print("PORT %d" % server.socket.getsockname()[1], flush=True)
    server.serve_forever(timeout=0.2, handle_exit=False)


if __name__ == "__main__":
    main()
