#!/usr/bin/env bash
# Pagers per hour of romtool batch over 1, 2, 4 and 8 ports against pagersim lines of
# pagers (KESTREL KP-100 at its own 9600 bit/s), the CPU time romtool takes per port,
# and one pager's time (the log's seconds: connection step to the end of the
# verification) against what the protocol prescribes for it: the fixed waits, the byte
# delay after every byte sent, the record delays and the pager's answers on the line.
#
#   scripts/batch-bench.sh            (the build in build/release; KORV_BIN to change it)
#   KORV_BENCH_PORTS="1 2" KORV_BENCH_PAGERS=3 KORV_BENCH_BYTE_DELAY=0 scripts/batch-bench.sh
#
# A benchmark, not a test: it reports, and fails only when a run does not finish its plan.
set -euo pipefail
cd "$(dirname "$0")/.."
export KORV_BIN=${KORV_BIN:-build/release/tools}
export KORV_BENCH_PORTS=${KORV_BENCH_PORTS:-"1 2 4 8"}
export KORV_BENCH_PAGERS=${KORV_BENCH_PAGERS:-3}
export KORV_BENCH_BYTE_DELAY=${KORV_BENCH_BYTE_DELAY:-15}
export KORV_BENCH_GAP=${KORV_BENCH_GAP:-2000}
python3 - <<'PY'
import calendar, csv, os, resource, subprocess, sys, tempfile, time

bin_dir = os.environ["KORV_BIN"]
romtool = os.path.join(bin_dir, "romtool", "romtool")
pagersim = os.path.join(bin_dir, "pagersim", "pagersim")
kestrel = "examples/KESTREL.ROM"
pagers = int(os.environ["KORV_BENCH_PAGERS"])
delay = int(os.environ["KORV_BENCH_BYTE_DELAY"])
gap = os.environ["KORV_BENCH_GAP"]

# What one KP-100 pager takes by the protocol's own pacing (KESTREL: ROM_AREA 512 bytes, function
# area 256, user 128, preset messages 128; EXCEPTION_CPU and RECEIPT_PART listed, so
# the handshake asks M, O and A). A record of n bytes is 13 + 2n characters: ':', the
# count (2), the address (4), the type (2), the data (2n), the checksum (2), CR LF.
def records(size):
    return (size + 15) // 16
def area_chars(size):
    return records(size) * (13 + 32) + 13  # full records, then ":00000001FF" CR LF
char_ms = 10 / 9600 * 1000                  # 8N1 at the map's 9600 bit/s
handshake_waits = 500 + 1000 + 500 + 2000 + 2000 + 2000 + 200  # the pass's settle, then the handshake's
sent = 5                                    # STX M O A and the model code
received = 1 + 6 + 6 + 1 + 1                # ACK, two id frames, the code, ACK
sent += 2; received += 1 + area_chars(512) + 1 + area_chars(128)          # read first: D, H
for size in (256, 128, 128):                                               # Write-All: E, N, G
    sent += 1 + area_chars(size); received += 2
sent += 2; received += 1 + area_chars(256) + 1 + area_chars(128)          # verification: F, H
written_records = records(256) + 2 * records(128)
mandated_ms = (handshake_waits + sent * delay + written_records * 50 + 3 * (200 + 1000) + received * char_ms
               - 4 * delay - 3 * 2 * char_ms)  # what runs at once, counted once (as the link benchmark does)

def run(ports):
    work = tempfile.mkdtemp(prefix="korv_batch_bench_")
    env = dict(os.environ, KORVANDEL_BACKUP_DIR=os.path.join(work, "backups"), KORVANDEL_BACKUP_KEEP="1000")
    with open(os.path.join(work, "shop.txt"), "w", newline="") as f:
        f.write("[SYSTEM]\r\nPAGING_SYSTEM :POCSAG\r\n[MODEL_NAME]\r\nMODELNAME :KP-100\r\n[DATA]\r\nVIBRATE:1\r\n[END]\r\n")
    subprocess.run([romtool, "scramble", f"{work}/shop.txt", f"{work}/shop.dat"], check=True, env=env)
    rows = ports * pagers
    with open(os.path.join(work, "plan.csv"), "w", newline="") as f:
        f.write("Address 1\r\n" + "".join(f"{1300000 + 8 * k}\r\n" for k in range(rows)))
    sims, ttys = [], []
    for p in range(ports):
        sim = subprocess.Popen([pagersim, "--map", kestrel, "--model", "KP-100", "--fleet", str(pagers), "--gap", gap],
                               stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True, env=env)
        ttys.append(sim.stdout.readline().strip())
        sims.append(sim)
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    started = time.time()
    start = time.monotonic()
    r = subprocess.run([romtool, "batch", kestrel, "KP-100", "--ports", ",".join(ttys), "--base", f"{work}/shop.dat",
                        "--plan", f"{work}/plan.csv", "--log", f"{work}/log.csv", "--byte-delay", str(delay)],
                       stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True, env=env)
    wall = time.monotonic() - start
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    for sim in sims:
        sim.terminate()
        sim.wait()
    cpu = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
    with open(os.path.join(work, "log.csv"), newline="") as f:
        log = list(csv.DictReader(f))
    done = [l for l in log if l["result"] == "done"]
    if r.returncode != 0 or len(done) != rows:
        sys.exit(f"{ports} ports: exit {r.returncode}, {len(done)} of {rows} done: {r.stdout}")
    seconds = sum(float(l["seconds"]) for l in done) / len(done)
    # Each port's own rate, from the start to its last pager done (the log's times, to
    # the second): the ports do not wait for each other, so the slowest one's last
    # pager is not the others' rate.
    last = {}
    for l in done:
        at = calendar.timegm(time.strptime(l["time"], "%Y-%m-%dT%H:%M:%SZ")) + 1  # the end of that second
        last[l["port"]] = max(last.get(l["port"], 0), at)
    rate = sum(pagers / (last[p] - started) * 3600 for p in last)
    return rows, wall, cpu, seconds, rate

print(f"KESTREL KP-100, byte delay {delay} ms, {pagers} pagers a port, cradle gap {gap} ms; "
      f"one pager by the prescribed waits and line time: {mandated_ms / 1000:.1f} s")
print(f"{'ports':>5} {'pagers':>6} {'wall s':>7} {'pagers/h':>9} {'vs N x 1':>8} {'CPU/port':>8} {'pager s':>8} {'vs waits':>9}")
one = None
for ports in [int(p) for p in os.environ["KORV_BENCH_PORTS"].split()]:
    rows, wall, cpu, seconds, rate = run(ports)
    if one is None and ports == 1:
        one = rate
    scale = f"{rate / (ports * one):.3f}" if one else "-"
    print(f"{ports:>5} {rows:>6} {wall:>7.1f} {rate:>9.1f} {scale:>8} {cpu / wall / ports * 100:>7.2f}% "
          f"{seconds:>8.1f} {seconds * 1000 / mandated_ms:>9.3f}", flush=True)
PY
