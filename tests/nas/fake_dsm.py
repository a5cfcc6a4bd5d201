#!/usr/bin/env python3
"""A stand-in NAS web API for the monitor's tests, on 127.0.0.1 only.

Usage: fake_dsm.py SCENARIO_JSON REQUEST_LOG [CERT KEY]

Serves plain HTTP and, given a certificate and key, HTTPS, each on a port the system
picks; prints {"http": port, "https": port} as one line once both listen. The scenario
file is read again for every request, so a test switches behaviour by rewriting it:

  account, password     the one account (default "admin" / "pw")
  twoStep               the account needs a code: "otp" (default "123456") or a device
                        token issued by a login with a code
  deviceTokens          device tokens trusted from the start (issued before the test)
  refuseLogin           answer every login with this error code
  loginBody             raw body for every login answer (e.g. "[]" or "oops")
  expire                change the value to forget every session issued so far
  delay                 {"api.method" or "probe": seconds} before answering (stalls a request)
  streams               {"api.method" or "probe": "trickle" | "endless"}: status 200, then a
                        body that trickles one byte every 50 ms for a minute, or flows
                        without end
  bodies                {"api.method": raw body} instead of the answer
  statuses              {"api.method": HTTP status} for the answer (default 200)
  probeStatus           HTTP status of the reachability probe (default 200)
  system, storage, tasks, taskStatus ({id: object}), shares, utilization: the data
                        (storage defaults to one volume and one disk)
  dirSize               {"/name": {"polls": k, "size": n}} finished after k unfinished
                        polls; "polls": -1 never finishes; {"noTaskId": true} gives none

A size task started while another still runs is logged as "OVERLAP".
Every request is appended to the log as its request line; a POST body follows on a
line of its own as "FORM " and the JSON of its decoded fields (urllib's decoder). Once an
API answer has been written, "ANSWERED api.method" follows ("ANSWERED probe" for a probe).
"""

import json
import ssl
import sys
import threading
import time
import urllib.parse
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

SCENARIO, LOG = sys.argv[1], sys.argv[2]
lock = threading.Lock()
state = {"sids": set(), "expire": None, "counter": 0, "tokens": set(), "dirTasks": {}}


def scenario():
    try:
        with open(SCENARIO, encoding="utf-8") as f:
            return json.load(f)
    except (OSError, ValueError):
        return {}


def log(line):
    with lock, open(LOG, "a", encoding="utf-8") as f:
        f.write(line + "\n")


def ok(data=None):
    answer = {"success": True}
    if data is not None:
        answer["data"] = data
    return answer


def fail(code):
    return {"success": False, "error": {"code": code}}


def login(s, form):
    account = s.get("account", "admin")
    if "loginBody" in s:
        return s["loginBody"]
    if "refuseLogin" in s:
        return fail(s["refuseLogin"])
    if form.get("account") != account or form.get("passwd") != s.get("password", "pw"):
        return fail(400)
    did = None
    if s.get("twoStep"):
        if "otp_code" in form:
            if form["otp_code"] != s.get("otp", "123456"):
                return fail(404)
            if form.get("enable_device_token") == "yes":
                with lock:
                    state["counter"] += 1
                    did = "DEVICE-TOKEN-%d" % state["counter"]
                    state["tokens"].add(did)
        elif form.get("device_id") not in state["tokens"] | set(s.get("deviceTokens", [])):
            return fail(403)
    with lock:
        state["counter"] += 1
        sid = "TESTSID%d" % state["counter"]
        state["sids"].add(sid)
    data = {"sid": sid}
    if did:
        data["did"] = did
    return ok(data)


def dir_size(s, method, query):
    sizes = s.get("dirSize", {})
    if method == "start":
        path = json.loads(query.get("path", "[]"))[0]
        spec = sizes.get(path, {"polls": 0, "size": 0})
        if spec.get("noTaskId"):
            return ok({})
        with lock:
            if state["dirTasks"]:
                overlap = True
            else:
                overlap = False
            state["counter"] += 1
            task = "size task/%d" % state["counter"]
            state["dirTasks"][task] = {"path": path, "polls": 0}
        if overlap:
            log("OVERLAP another size task still runs")
        return ok({"taskid": task})
    task = json.loads(query.get("taskid", '""'))
    with lock:
        known = state["dirTasks"].get(task)
        if known is None:
            return fail(599)
        if method == "stop":
            del state["dirTasks"][task]
            return ok()
        known["polls"] += 1
        polls = known["polls"]
    spec = sizes.get(known["path"], {"polls": 0, "size": 0})
    if spec.get("polls", 0) < 0 or polls <= spec.get("polls", 0):
        return ok({"finished": False})
    with lock:
        state["dirTasks"].pop(task, None)
    return ok({"finished": True, "total_size": spec.get("size", 0)})


DEFAULT_STORAGE = {
    "volumes": [{"vol_path": "/volume1", "size": {"total": "4000000000000", "used": "1000000000000"}}],
    "disks": [{"id": "sata1", "name": "Drive 1", "temp": 33, "status": "normal"}],
}


def answer(s, api, method, query):
    if api == "SYNO.Core.System" and method == "info":
        return ok(s.get("system", {}))
    if api == "SYNO.Storage.CGI.Storage" and method == "load_info":
        return ok(s.get("storage", DEFAULT_STORAGE))
    if api == "SYNO.Backup.Task" and method == "list":
        return ok({"task_list": s.get("tasks", [])})
    if api == "SYNO.Backup.Task" and method == "status":
        return ok(s.get("taskStatus", {}).get(query.get("task_id", ""), {}))
    if api == "SYNO.Core.Share" and method == "list":
        return ok({"shares": s.get("shares", [])})
    if api == "SYNO.Core.System.Utilization" and method == "get":
        return ok(s.get("utilization", {}))
    if api == "SYNO.FileStation.DirSize":
        return dir_size(s, method, query)
    return fail(102)


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def reply(self, status, body):
        if not isinstance(body, str):
            body = json.dumps(body, ensure_ascii=False)
        data = body.encode("utf-8")
        self.send_response(status)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)

    def stream(self, kind):
        self.send_response(200)
        self.send_header("Content-Type", "application/json")
        if kind == "trickle":
            self.send_header("Content-Length", "1200")
        else:
            self.send_header("Transfer-Encoding", "chunked")
        self.end_headers()
        try:
            if kind == "trickle":
                for _ in range(1200):
                    self.wfile.write(b" ")
                    self.wfile.flush()
                    time.sleep(0.05)
                return
            chunk = b" " * 65536
            while True:
                self.wfile.write(b"%x\r\n%s\r\n" % (len(chunk), chunk))
        except OSError:
            self.close_connection = True

    def handle_api(self, form):
        s = scenario()
        with lock:
            if s.get("expire") != state["expire"]:
                state["expire"] = s.get("expire")
                state["sids"].clear()
        url = urllib.parse.urlsplit(self.path)
        query = dict(urllib.parse.parse_qsl(url.query, keep_blank_values=True))
        if url.path == "/webapi/query.cgi":
            if "probe" in s.get("streams", {}):
                return self.stream(s["streams"]["probe"])
            if s.get("delay", {}).get("probe"):
                time.sleep(s["delay"]["probe"])
            status = s.get("probeStatus", 200)
            self.reply(status, ok({"SYNO.API.Auth": {"path": "entry.cgi"}}) if status == 200 else "error page")
            return log("ANSWERED probe")
        if url.path != "/webapi/entry.cgi":
            return self.reply(404, "not found")
        fields = form if form is not None else query
        api, method = fields.get("api", ""), fields.get("method", "")
        key = api + "." + method
        if key in s.get("streams", {}):
            return self.stream(s["streams"][key])
        delay = s.get("delay", {}).get(key)
        if delay:
            time.sleep(delay)
        self.reply(s.get("statuses", {}).get(key, 200), self.api_answer(s, api, method, fields, query))
        log("ANSWERED " + key)

    def api_answer(self, s, api, method, fields, query):
        key = api + "." + method
        if key in s.get("bodies", {}):
            return s["bodies"][key]
        if api == "SYNO.API.Auth":
            return login(s, fields)
        with lock:
            known = query.get("_sid") in state["sids"]
        if not known:
            return fail(119)
        return answer(s, api, method, query)

    def do_GET(self):
        log(self.requestline)
        self.handle_api(None)

    def do_POST(self):
        length = int(self.headers.get("Content-Length", "0"))
        body = self.rfile.read(length).decode("utf-8")
        form = dict(urllib.parse.parse_qsl(body, keep_blank_values=True))
        log(self.requestline)
        log("FORM " + json.dumps(form, ensure_ascii=False))
        self.handle_api(form)


def serve(server):
    server.daemon_threads = True
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server.server_address[1]


ports = {"http": serve(ThreadingHTTPServer(("127.0.0.1", 0), Handler))}
if len(sys.argv) > 4:
    secure = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(sys.argv[3], sys.argv[4])
    secure.socket = context.wrap_socket(secure.socket, server_side=True)
    ports["https"] = serve(secure)
print(json.dumps(ports), flush=True)
threading.Event().wait()
