"""An IMAP server for tests that misbehaves on purpose, on a free loopback port.

It greets, offers STARTTLS with the given certificate, takes any LOGIN after it, opens the
inbox (UIDVALIDITY 1) and answers UID SEARCH and UID FETCH as --mode says:
  literal:N        one message whose header literal is N bytes long ("{N}" and N bytes, or
                   only the announcement when N is larger than 64 MiB)
  uninvited:N      as literal:N, after a message not asked for
  endless-search   a SEARCH response that never ends: UIDs without end, no line end
  endless-fetch    FETCH responses without end, as fast as the client takes them
  trickle          a SEARCH response sent a few bytes at a time, never finished
  endless-greeting a greeting line that never ends, before any login
  second-refused   UIDs 1 to 250 listed; the first FETCH answered, every later one refused
Prints the port once it listens and runs until its stdin closes.
"""

import argparse
import socket
import ssl
import sys
import threading
import time

LARGEST_SENT_LITERAL = 64 << 20


def read_line(stream):
    line = b""
    while not line.endswith(b"\r\n"):
        byte = stream.recv(1)
        if not byte:
            raise ConnectionError("closed")
        line += byte
    return line.decode("latin-1").rstrip("\r\n")


def misbehave(stream, mode, tag, fetches):
    if mode == "second-refused":
        if fetches > 1:
            stream.sendall(tag + b" NO not now\r\n")
            return True
        stream.sendall(b"".join(
            b"* %d FETCH (UID %d BODY[HEADER.FIELDS (MESSAGE-ID)] {22}\r\n"
            b"Message-ID: <a@b.c>\r\n\r\n)\r\n" % (uid, uid) for uid in range(1, 201)))
        stream.sendall(tag + b" OK done\r\n")
        return True
    if mode.startswith("uninvited:"):
        # A message not asked for (UID 7), then the one asked for.
        stream.sendall(b"* 2 FETCH (UID 7 BODY[HEADER.FIELDS (MESSAGE-ID)] {3}\r\nabc)\r\n")
        mode = "literal:" + mode.split(":", 1)[1]
    if mode.startswith("literal:"):
        size = int(mode.split(":", 1)[1])
        stream.sendall(b"* 1 FETCH (UID 1 BODY[HEADER.FIELDS (MESSAGE-ID)] {%d}\r\n" % size)
        if size > LARGEST_SENT_LITERAL:
            return False  # the announcement alone; the client must not wait for the rest
        stream.sendall(b"x" * size + b")\r\n" + tag + b" OK done\r\n")
        return True
    if mode == "endless-fetch":
        first = 1
        while True:
            stream.sendall(b"".join(
                b"* %d FETCH (UID %d BODY[HEADER.FIELDS (MESSAGE-ID)] {22}\r\n"
                b"Message-ID: <a@b.c>\r\n\r\n)\r\n" % (uid, uid)
                for uid in range(first, first + 1000)))
            first += 1000
    raise ValueError(mode)


def search(stream, mode, tag):
    if mode == "endless-search":
        stream.sendall(b"* SEARCH")
        chunk = b"".join(b" %d" % uid for uid in range(1, 10001))
        while True:
            stream.sendall(chunk)
    if mode == "second-refused":
        stream.sendall(b"* SEARCH " + b" ".join(b"%d" % uid for uid in range(1, 251)) + b"\r\n"
                       + tag + b" OK done\r\n")
        return
    if mode == "trickle":
        stream.sendall(b"* SEARCH")
        while True:
            stream.sendall(b" 1")
            time.sleep(0.05)
    stream.sendall(b"* SEARCH 1\r\n" + tag + b" OK done\r\n")


def serve(connection, context, mode):
    stream = connection
    if mode == "endless-greeting":
        stream.sendall(b"* OK ")
        while True:
            stream.sendall(b"a" * 65536)
    stream.sendall(b"* OK [CAPABILITY IMAP4rev1 STARTTLS] ready\r\n")
    fetches = 0
    while True:
        words = read_line(stream).split(" ")
        tag, command = words[0].encode(), " ".join(words[1:3]).upper()
        if command.startswith("CAPABILITY"):
            offered = b"STARTTLS" if stream is connection else b"LITERAL+"
            stream.sendall(b"* CAPABILITY IMAP4rev1 " + offered + b"\r\n" + tag + b" OK\r\n")
        elif command.startswith("STARTTLS"):
            stream.sendall(tag + b" OK begin TLS\r\n")
            stream = context.wrap_socket(connection, server_side=True)
        elif command.startswith("LOGIN"):
            stream.sendall(tag + b" OK logged in\r\n")
        elif command.startswith("EXAMINE"):
            stream.sendall(b"* 1 EXISTS\r\n* OK [UIDVALIDITY 1] UIDs valid\r\n"
                           + tag + b" OK [READ-ONLY] done\r\n")
        elif command == "UID SEARCH":
            search(stream, mode, tag)
        elif command == "UID FETCH":
            fetches += 1
            if not misbehave(stream, mode, tag, fetches):
                while stream.recv(4096):
                    pass
                return
        elif command.startswith("LOGOUT"):
            stream.sendall(b"* BYE\r\n" + tag + b" OK\r\n")
            return
        else:
            stream.sendall(tag + b" BAD unknown\r\n")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--cert", required=True)
    parser.add_argument("--key", required=True)
    parser.add_argument("--mode", required=True)
    args = parser.parse_args()
    context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
    context.load_cert_chain(args.cert, args.key)

    listener = socket.socket()
    listener.bind(("127.0.0.1", 0))
    listener.listen()

    def accept():
        while True:
            connection, _ = listener.accept()

            def run(connection=connection):
                try:
                    serve(connection, context, args.mode)
                except (OSError, ConnectionError):
                    pass  # the client went away, as it should from a server like this
                finally:
                    connection.close()

            threading.Thread(target=run, daemon=True).start()

    threading.Thread(target=accept, daemon=True).start()
    print(listener.getsockname()[1], flush=True)
    sys.stdin.read()


if __name__ == "__main__":
    main()
