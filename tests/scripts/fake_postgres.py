#!/usr/bin/env python3
"""A server on a PostgreSQL address that is not PostgreSQL: it refuses SSL, asks every client for
its password in clear, and appends what each connection sent to the log, one line a connection.
Once it listens it writes its pid to <log>.ready.
Usage: fake_postgres.py <log> tcp <port> | fake_postgres.py <log> unix <socket path>"""
import os
import socket
import struct
import sys
import threading

SSL_REQUEST = 80877103
ASK_CLEARTEXT_PASSWORD = b"R" + struct.pack("!ii", 8, 3)


def read_exactly(connection, count):
    data = b""
    while len(data) < count:
        chunk = connection.recv(count - len(data))
        if not chunk:
            break
        data += chunk
    return data


def serve(connection, log):
    received = b""
    try:
        connection.settimeout(10)
        while True:
            head = read_exactly(connection, 4)
            received += head
            if len(head) < 4:
                break
            body = read_exactly(connection, struct.unpack("!i", head)[0] - 4)
            received += body
            if body[:4] == struct.pack("!i", SSL_REQUEST):
                connection.sendall(b"N")
                continue
            connection.sendall(ASK_CLEARTEXT_PASSWORD)
            kind = read_exactly(connection, 1)
            received += kind
            if not kind:
                break
            length = read_exactly(connection, 4)
            received += length + read_exactly(connection, struct.unpack("!i", length)[0] - 4)
            break
    except (OSError, struct.error):
        pass
    finally:
        connection.close()
        with open(log, "a") as out:
            out.write(repr(received) + "\n")


def main():
    log, kind, address = sys.argv[1:4]
    if kind == "tcp":
        server = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        server.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        server.bind(("127.0.0.1", int(address)))
    else:
        server = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        server.bind(address)
        os.chmod(address, 0o777)
    server.listen(16)
    with open(log + ".ready", "w") as ready:
        ready.write(f"{os.getpid()}\n")
    while True:
        connection, _ = server.accept()
        threading.Thread(target=serve, args=(connection, log), daemon=True).start()


main()
