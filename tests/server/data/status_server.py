#!/usr/bin/python3
"""Answers GET /<status>/... with that HTTP status and the body {"mac":"9.9"}.

Prints its port on the first line, then serves on 127.0.0.1 until killed.
"""
import http.server

BODY = b'{"mac":"9.9"}'


class Handler(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        status = int(self.path.strip('/').split('/')[0])
        self.send_response(status)
        self.send_header('Content-Type', 'application/json')
        if status == 304:  # may carry no body
            self.end_headers()
            return
        self.send_header('Content-Length', str(len(BODY)))
        self.end_headers()
        self.wfile.write(BODY)

    def log_message(self, *args):
        pass


server = http.server.HTTPServer(('127.0.0.1', 0), Handler)
print(server.server_address[1], flush=True)
server.serve_forever()
