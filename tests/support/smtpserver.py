"""A real SMTP server for tests (aiosmtpd), on a free loopback port.

Prints "smtpserver listening on <port>" once it listens and runs until its stdin closes.
Every event goes as one JSON object per line to the --log file:
  {"event": "connection"}                                    (each connection the server takes)
  {"event": "stalled"}                                       (--stall-after: a MAIL left waiting)
  {"event": "auth", "login": ..., "success": ..., "tls": ...}
  {"event": "message", "mail_from": ..., "rcpt_tos": [...], "tls": ..., "login": ...,
   "subject": ..., "from": ..., "from_name": ..., "to": ..., "date": ..., "message_id": ...,
   "in_reply_to": ..., "references": [...],
   "content_type": ..., "charset": ..., "body": ..., "raw": ...}
  (subject, sender name and body decoded as a mail reader decodes them)

Options:
  --cert FILE --key FILE   the server's certificate; with it STARTTLS is offered
  --implicit-tls           TLS from the first byte (needs --cert and --key)
  --user NAME --password P the only login accepted; AUTH is offered (over plain text too,
                           so that a test can see that the client does not use it there)
  --refuse ADDRESS         recipient refused with 550 (repeatable)
  --silent                 accept connections and never answer
  --endless-greeting       greet with "220-" lines that never end
  --no-smtputf8            do not offer SMTPUTF8
  --port N                 listen on this port instead of a free one
  --messages-per-connection N
                           after N messages on one connection, answer the next MAIL with
                           "421" and close the connection
  --idle-timeout SECONDS   close a connection that was quiet this long (without a word)
  --stall-after N          after N messages on one connection, never answer the next MAIL
"""

import argparse
import asyncio
import email
import email.policy
import json
import ssl
import sys
import threading

from aiosmtpd.smtp import SMTP, AuthResult, LoginPassword


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--log", required=True)
    parser.add_argument("--cert")
    parser.add_argument("--key")
    parser.add_argument("--implicit-tls", action="store_true")
    parser.add_argument("--user")
    parser.add_argument("--password")
    parser.add_argument("--refuse", action="append", default=[])
    parser.add_argument("--silent", action="store_true")
    parser.add_argument("--endless-greeting", action="store_true")
    parser.add_argument("--no-smtputf8", action="store_true")
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--messages-per-connection", type=int, default=0)
    parser.add_argument("--idle-timeout", type=float, default=300)
    parser.add_argument("--stall-after", type=int, default=-1)
    args = parser.parse_args()

    log_lock = threading.Lock()

    def log(entry):
        with log_lock, open(args.log, "a", encoding="utf-8") as out:
            out.write(json.dumps(entry) + "\n")

    tls_context = None
    if args.cert:
        tls_context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
        tls_context.load_cert_chain(args.cert, args.key)

    def is_tls(server):
        return args.implicit_tls or server._tls_protocol is not None

    class Handler:
        async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
            if address in args.refuse:
                return "550 5.1.1 <%s>: Recipient address rejected: no such user here" % address
            envelope.rcpt_tos.append(address)
            return "250 OK"

        async def handle_DATA(self, server, session, envelope):
            raw = envelope.original_content
            parsed = email.message_from_bytes(raw, policy=email.policy.default)
            log({
                "event": "message",
                "mail_from": envelope.mail_from,
                "rcpt_tos": envelope.rcpt_tos,
                "tls": is_tls(server),
                "login": session.auth_data if isinstance(session.auth_data, str) else None,
                "subject": str(parsed["subject"]),
                "from": str(parsed["from"]),
                "from_name": parsed["from"].addresses[0].display_name,
                "to": str(parsed["to"]),
                "date": str(parsed["date"]),
                "message_id": str(parsed["message-id"]),
                "in_reply_to": str(parsed["in-reply-to"] or ""),
                "references": str(parsed["references"] or "").split(),
                "content_type": parsed.get_content_type(),
                "charset": parsed.get_content_charset(),
                "body": parsed.get_content(),
                "raw": raw.decode("utf-8", "replace"),
            })
            server.messages_here += 1
            return "250 Message accepted for delivery"

    def authenticator(server, session, envelope, mechanism, auth_data):
        login = auth_data.login.decode() if isinstance(auth_data, LoginPassword) else None
        ok = login == args.user and auth_data.password.decode() == args.password
        log({"event": "auth", "login": login, "success": ok, "tls": is_tls(server)})
        # handled=False: aiosmtpd answers the failure itself.
        return AuthResult(success=ok, handled=False, auth_data=args.user if ok else None)

    class Server(SMTP):
        messages_here = 0

        def connection_made(self, transport):
            # Called again when STARTTLS turns the same connection into TLS.
            if self._original_transport is None:
                log({"event": "connection"})
            super().connection_made(transport)

        async def smtp_MAIL(self, arg):
            if self.messages_here == args.stall_after:
                log({"event": "stalled"})
                await asyncio.Event().wait()
            limit = args.messages_per_connection
            if limit and self.messages_here >= limit:
                await self.push("421 4.7.0 corvane-test: no more messages on this connection")
                self.transport.close()
                return
            await super().smtp_MAIL(arg)

    def factory():
        options = dict(hostname="corvane-test", enable_SMTPUTF8=not args.no_smtputf8,
                       timeout=args.idle_timeout)
        if tls_context is not None and not args.implicit_tls:
            options["tls_context"] = tls_context
        if args.user:
            options["authenticator"] = authenticator
            options["auth_require_tls"] = False
        return Server(Handler(), **options)

    class Silent(asyncio.Protocol):
        def connection_made(self, transport):
            log({"event": "connection"})

    async def endless_greeting(reader, writer):
        log({"event": "connection"})
        line = b"220-" + b"welcome " * 16 + b"\r\n"
        try:
            while True:
                writer.write(line * 64)
                await writer.drain()
        except (ConnectionError, OSError):
            writer.close()

    async def serve():
        loop = asyncio.get_running_loop()
        if args.endless_greeting:
            server = await asyncio.start_server(endless_greeting, "127.0.0.1", args.port)
        else:
            server = await loop.create_server(
                Silent if args.silent else factory, "127.0.0.1", args.port,
                ssl=tls_context if args.implicit_tls else None)
        port = server.sockets[0].getsockname()[1]
        print("smtpserver listening on %d" % port, flush=True)
        await loop.run_in_executor(None, sys.stdin.read)
        server.close()

    asyncio.run(serve())


if __name__ == "__main__":
    main()
