#!/usr/bin/env bash
# The README's recipes for processing an archive, run on the engines they name, each checked
# against the README's run on one machine: the same outputs, bit for bit, and the same report
# rows.
#   archive-engines.sh parallel  GNU parallel: shares run locally, then the README's command
#                                over ssh, to an sshd of its own on the loopback address
#   archive-engines.sh slurm     a single-node Slurm cluster of its own (munged, slurmctld,
#                                slurmd on the loopback address) running the README's job array
# An engine that cannot start is skipped (exit status 77) with the reason. The caller sets
# BANDREJECT to the program and README to the README. Runs as root, as CI does, for the daemons.
set -euo pipefail

work=$(mktemp -d)
daemons=()
cleanup() {
  local pid
  # Jobs of this cluster still running (a test out of time) go before its daemons do.
  if [ -n "${SLURM_CONF:-}" ]; then
    timeout 10 scancel --quiet --user "$(id -un)" 2>/dev/null || true
    sleep 1
  fi
  for pid in "${daemons[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${daemons[@]}"; do
    for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -9 "$pid" 2>/dev/null || true
  done
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*"
  exit 1
}
skip() {
  echo "SKIP: $*"
  exit 77
}
# A daemon started in the background, stopped at the end.
started() { daemons+=("$1"); }
free_port() {
  python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}
# wait_for SECONDS COMMAND...: until COMMAND succeeds, at most SECONDS.
wait_for() {
  local tries=$(($1 * 10))
  shift
  for _ in $(seq "$tries"); do
    "$@" >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  return 1
}

# The README's code block NUMBER (from 1) of the section "Processing an archive".
readme_block() {
  awk -v want="$1" '
    /^## / { on = ($0 == "## Processing an archive") }
    on && /^```/ { if (inside) { inside = 0; if (n == want) exit } else { inside = 1; n++ }; next }
    on && inside && n == want { print }' "$README"
}

# bandreject on the PATH, as the recipes call it, here and in every engine's environment.
mkdir "$work/bin"
ln -s "$BANDREJECT" "$work/bin/bandreject"
export PATH="$work/bin:$PATH"
# The engines' own files (GNU parallel's ~/.parallel, ssh's ~/.ssh) in the scratch folder.
export HOME="$work/home"
mkdir -p "$HOME/.parallel"
touch "$HOME/.parallel/will-cite"

# An archive of a few hundred short takes in nested folders, with mains hum, their names with
# spaces; its list as find -print0 writes it; and the run on one machine, its outputs in one/
# and its report in one.csv.
cd "$work"
make_archive() {
  local i folder
  for i in $(seq 0 299); do
    folder="archive/$((1990 + i % 7))/tape $((i % 5))"
    mkdir -p "$folder"
    sox -R -n -r 8000 -c $((1 + i % 2)) "$folder/take $i.wav" \
      synth 0.1 sine $((50 + i)) sine 50 remix - 2>/dev/null ||
      sox -R -n -r 8000 -c 1 "$folder/take $i.wav" synth 0.1 sine $((50 + i))
  done
  # The README's command for one machine, run twice: the second run skips every file.
  readme_block 1 >one-machine.sh
  grep -q -- '--skip-existing --report clean.csv' one-machine.sh ||
    fail "the README's command for one machine has changed"
  bash -e one-machine.sh || fail "the README's command for one machine failed"
  cp clean.csv one.csv
  bash -e one-machine.sh || fail "the README's command for one machine, run again, failed"
  [ "$(grep -c ',written,' clean.csv)" = 300 ] && [ "$(grep -c ',skipped,' clean.csv)" = 300 ] ||
    fail "the README's command for one machine, run again, did not skip each file once"
  mv clean one
  rm clean.csv
}

# The outputs in clean/ and the rows of clean.csv are those of the run on one machine: every
# file the same, bit for bit, and the report's rows the same but for the time each file took,
# its header once.
check_against_one_machine() {
  local what=$1
  diff <(cd one && find . -type f | sort) <(cd clean && find . -type f | sort) ||
    fail "$what: the files in clean/ are not those of one machine"
  (cd one && find . -type f -print0) | while IFS= read -r -d '' file; do
    cmp -s "one/$file" "clean/$file" || fail "$what: clean/$file differs"
  done
  [ "$(head -n 1 clean.csv)" = "$(head -n 1 one.csv)" ] || fail "$what: the report's header"
  [ "$(grep -c '^input,' clean.csv)" = 1 ] || fail "$what: the header is not there once"
  # The rows with the time taken left out (no name here holds a comma).
  rows() {
    awk -F, -v OFS=, '
      NR == 1 { for (i = 1; i <= NF; i++) if ($i == "seconds") seconds = i; next }
      { $seconds = "T"; print }' "$1" | sort
  }
  diff <(rows one.csv) <(rows clean.csv) >/dev/null ||
    fail "$what: the report's rows are not those of one machine"
  [ "$(tail -n +2 clean.csv | wc -l)" = 300 ] || fail "$what: not 300 rows"
}

run_parallel() {
  command -v parallel >/dev/null || skip "GNU parallel is not installed (Debian package parallel)"
  make_archive

  # Shares on this machine, four at a time.
  timeout 60 parallel -j 4 bandreject process --hum 50 --files-from list -0 --relative-to archive \
    --out-dir clean --report clean.csv -q --shard {}/8 ::: $(seq 0 7) ||
    fail "parallel running shares failed"
  check_against_one_machine "8 shares by GNU parallel"

  # The README's command over ssh: an sshd of its own, two logins to it as two machines.
  rm -rf clean clean.csv
  [ -x /usr/sbin/sshd ] || skip "sshd is not installed (Debian package openssh-server)"
  command -v ssh >/dev/null || skip "ssh is not installed (Debian package openssh-client)"
  local port
  port=$(free_port)
  ssh-keygen -q -t ed25519 -N '' -f "$work/host_key"
  ssh-keygen -q -t ed25519 -N '' -f "$work/user_key"
  cp "$work/user_key.pub" "$work/authorized_keys"
  cat >"$work/sshd_config" <<CONFIG
ListenAddress 127.0.0.1
Port $port
HostKey $work/host_key
AuthorizedKeysFile $work/authorized_keys
PidFile $work/sshd.pid
StrictModes no
UsePAM no
PasswordAuthentication no
KbdInteractiveAuthentication no
PermitRootLogin prohibit-password
SetEnv PATH=$PATH HOME=$HOME
CONFIG
  mkdir -p /run/sshd
  /usr/sbin/sshd -D -e -f "$work/sshd_config" 2>"$work/sshd.log" &
  started $!
  local login="ssh -p $port -i $work/user_key -o BatchMode=yes -o StrictHostKeyChecking=no"
  login+=" -o UserKnownHostsFile=/dev/null -o LogLevel=ERROR"
  wait_for 10 $login "$(id -un)@127.0.0.1" true ||
    skip "sshd did not start on 127.0.0.1:$port: $(cat "$work/sshd.log")"
  printf '%s\n' "$login $(id -un)@127.0.0.1" "$login $(id -un)@localhost" >nodes
  readme_block 2 >parallel.sh
  grep -q -- '--sshloginfile nodes' parallel.sh || fail "the README's parallel command has changed"
  timeout 60 bash -e parallel.sh || fail "the README's parallel command over ssh failed"
  grep -q "Accepted publickey" "$work/sshd.log" || fail "no share went through ssh"
  check_against_one_machine "the README's GNU parallel over ssh"
}

run_slurm() {
  command -v slurmctld >/dev/null && command -v slurmd >/dev/null && command -v sbatch >/dev/null ||
    skip "Slurm is not installed (Debian package slurm-wlm)"
  command -v munged >/dev/null || skip "munge is not installed (Debian package munge)"
  [ "$(id -u)" = 0 ] || skip "the cluster's daemons run as root"
  make_archive

  # munged with a key and a socket of its own.
  mkdir -p "$work/munge"
  chmod 700 "$work/munge"
  dd if=/dev/urandom of="$work/munge/key" bs=1024 count=1 2>/dev/null
  chmod 400 "$work/munge/key"
  munged -F -f --key-file="$work/munge/key" --socket="$work/munge/socket" \
    --pid-file="$work/munge/pid" --log-file="$work/munge/log" --seed-file="$work/munge/seed" \
    2>"$work/munge/stderr" &
  started $!
  wait_for 10 test -S "$work/munge/socket" ||
    skip "munged did not start: $(cat "$work/munge/stderr" "$work/munge/log" 2>/dev/null)"

  local host ctld_port slurmd_port
  host=$(hostname -s)
  ctld_port=$(free_port)
  slurmd_port=$(free_port)
  # The node claims as many processors as the array's tasks ask for together, so that they all
  # run at once rather than in waves the scheduler starts seconds apart (config_overrides lets
  # slurmd take the configured count on a smaller machine).
  mkdir -p "$work/slurm/state" "$work/slurm/spool"
  export SLURM_CONF="$work/slurm/slurm.conf"
  cat >"$SLURM_CONF" <<CONFIG
ClusterName=archive-test
SlurmctldHost=$host(127.0.0.1)
SlurmctldPort=$ctld_port
SlurmdPort=$slurmd_port
SlurmUser=root
SlurmdUser=root
AuthType=auth/munge
CredType=cred/munge
AuthInfo=socket=$work/munge/socket
StateSaveLocation=$work/slurm/state
SlurmdSpoolDir=$work/slurm/spool
SlurmctldPidFile=$work/slurm/slurmctld.pid
SlurmdPidFile=$work/slurm/slurmd.pid
SlurmctldLogFile=$work/slurm/slurmctld.log
SlurmdLogFile=$work/slurm/slurmd.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
SelectType=select/cons_tres
SelectTypeParameters=CR_CPU
SlurmdParameters=config_overrides
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
MpiDefault=none
ReturnToService=2
SchedulerType=sched/backfill
SchedulerParameters=defer_batch=0
MinJobAge=10
NodeName=$host NodeAddr=127.0.0.1 CPUs=400 RealMemory=2000 State=UNKNOWN
PartitionName=local Nodes=$host Default=YES MaxTime=10 State=UP
CONFIG
  slurmctld -D -i -f "$SLURM_CONF" 2>"$work/slurm/slurmctld.stderr" &
  started $!
  slurmd -D -f "$SLURM_CONF" 2>"$work/slurm/slurmd.stderr" &
  started $!
  node_idle() { sinfo -h -N -o %t | grep -qx idle; }
  wait_for 30 node_idle || skip "the cluster did not start: $(tail -n 5 "$work"/slurm/*.log \
    "$work"/slurm/*.stderr 2>/dev/null)"

  readme_block 3 >clean-archive.sh
  grep -q -- '--array=0-99' clean-archive.sh || fail "the README's job script has changed"
  timeout 120 sbatch --wait --quiet clean-archive.sh ||
    fail "the README's job array failed: $(cat clean-archive-*.log 2>/dev/null | head)"
  [ "$(find . -maxdepth 1 -name 'clean-archive-*.log' | wc -l)" = 100 ] ||
    fail "not 100 tasks ran"
  check_against_one_machine "the README's Slurm job array"
}

case "${1:-}" in
  parallel) run_parallel ;;
  slurm) run_slurm ;;
  *)
    echo "usage: $0 parallel|slurm" >&2
    exit 2
    ;;
esac
echo "ok"
