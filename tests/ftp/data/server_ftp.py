#!/usr/bin/python3
"""A throw-away FTP server for the tests of the FTP client.

It listens on the loopback interface on a port chosen by the system and
prints "PORT <n>" on its first output line; it runs until it is killed.

  server_ftp.py --root DIR --user U --password P [--limit BYTES_PER_S]
                [--tls CERT_DIR] [--no-mlsd] [--perm PERMISSIONS]
                [--endless NAME]   the file NAME is read without end
  server_ftp.py --silent     accepts connections and never says a word
"""
import argparse
import os
import socket
import sys
import threading
import time


def porta(numero):
    sys.stdout.write("PORT %d\n" % numero)
    sys.stdout.flush()


def silenzioso():
    s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    s.bind(("127.0.0.1", 0))
    s.listen(16)
    porta(s.getsockname()[1])
    tenuti = []
    while True:
        c, _ = s.accept()
        tenuti.append(c)  # kept open, never answered


def certificato(cartella):
    from OpenSSL import crypto
    chiave = crypto.PKey()
    chiave.generate_key(crypto.TYPE_RSA, 2048)
    cert = crypto.X509()
    cert.get_subject().CN = "127.0.0.1"
    cert.set_serial_number(int(time.time() * 1000))
    cert.gmtime_adj_notBefore(-3600)
    cert.gmtime_adj_notAfter(24 * 3600)
    cert.set_issuer(cert.get_subject())
    cert.set_pubkey(chiave)
    cert.add_extensions([
        crypto.X509Extension(b"basicConstraints", True, b"CA:TRUE"),
        crypto.X509Extension(b"subjectAltName", False, b"IP:127.0.0.1"),
    ])
    cert.sign(chiave, "sha256")
    percorso = os.path.join(cartella, "server.pem")
    with open(percorso, "wb") as f:
        f.write(crypto.dump_privatekey(crypto.FILETYPE_PEM, chiave))
        f.write(crypto.dump_certificate(crypto.FILETYPE_PEM, cert))
    with open(os.path.join(cartella, "ca.pem"), "wb") as f:
        f.write(crypto.dump_certificate(crypto.FILETYPE_PEM, cert))
    return percorso


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--silent", action="store_true")
    p.add_argument("--root")
    p.add_argument("--user")
    p.add_argument("--password")
    p.add_argument("--limit", type=int, default=0)
    p.add_argument("--tls")
    p.add_argument("--no-mlsd", action="store_true")
    p.add_argument("--perm", default="elradfmwMT")
    p.add_argument("--endless")
    a = p.parse_args()
    if a.silent:
        silenzioso()
        return

    import logging
    from pyftpdlib.authorizers import DummyAuthorizer
    from pyftpdlib.handlers import FTPHandler, ThrottledDTPHandler
    from pyftpdlib.servers import FTPServer

    logging.basicConfig(level=logging.CRITICAL)
    aut = DummyAuthorizer()
    aut.add_user(a.user, a.password, a.root, perm=a.perm)
    if a.tls:
        from pyftpdlib.handlers import TLS_FTPHandler
        gestore = TLS_FTPHandler
        gestore.certfile = certificato(a.tls)
        gestore.tls_control_required = True
        gestore.tls_data_required = True
    else:
        gestore = FTPHandler
    gestore.authorizer = aut
    if a.no_mlsd:
        comandi = dict(gestore.proto_cmds)
        del comandi["MLSD"]
        gestore.proto_cmds = comandi
    if a.endless:
        from pyftpdlib.filesystems import AbstractedFS

        class SenzaFine:
            closed = False
            name = a.endless

            def read(self, n=65536):
                return b"e" * max(1, min(n, 65536))

            def seek(self, *argomenti):
                pass

            def close(self):
                self.closed = True

        class FileSistema(AbstractedFS):
            def open(self, filename, mode):
                if os.path.basename(filename) == a.endless:
                    return SenzaFine()
                return AbstractedFS.open(self, filename, mode)

        class GestoreSenzaFine(gestore):
            # A stream has no size to tell.
            def ftp_SIZE(self, path):
                if os.path.basename(path) == a.endless:
                    self.respond("504 SIZE not available for a stream.")
                    return
                return gestore.ftp_SIZE(self, path)

        gestore = GestoreSenzaFine
        gestore.abstracted_fs = FileSistema
        gestore.use_sendfile = False
    gestore.passive_ports = None
    gestore.masquerade_address = None
    if a.limit > 0:
        dtp = ThrottledDTPHandler
        dtp.read_limit = a.limit
        dtp.write_limit = a.limit
        gestore.dtp_handler = dtp
    server = FTPServer(("127.0.0.1", 0), gestore)
    porta(server.socket.getsockname()[1])
    server.serve_forever(timeout=0.5)


if __name__ == "__main__":
    main()
