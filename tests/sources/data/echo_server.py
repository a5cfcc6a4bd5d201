#!/usr/bin/python3
"""Answers GET /<status>/<body> with that HTTP status and the percent-decoded body.

Prints its port on the first line, then serves on 127.0.0.1 until killed.
"""
import http.server
import urllib.parse


class Handler(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        status, _, body = self.path.lstrip('/').partition('/')
        payload = urllib.parse.unquote_to_bytes(body)
        self.send_response(int(status))
        self.send_header('Content-Type', 'text/plain')
        self.send_header('Content-Length', str(len(payload)))
        self.end_headers()
        self.wfile.write(payload)

    def log_message(self, *args):
        pass


server = http.server.HTTPServer(('127.0.0.1', 0), Handler)
print(server.server_address[1], flush=True)
server.serve_forever()
