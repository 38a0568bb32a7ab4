// Our interpreter against the same programs in Debian's lua5.4 interpreter, in
// the same run: a loop- and string-heavy script, and recursive calls (fib).
// Prints the time ratio of each.
//
//   bench_pascalscript [--n=<loop count, default 200000>] [google benchmark flags]
#include <pascalscript/engine.h>

#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cstdio>
#include <cstring>

namespace {

// Must compute the same number as kLua, since main() compares the results; change both together.
// For i = 7 the string is "item7:CDE", 9 characters long. It contains a 7, so 9 is added, the
// inner loop adds 0, and the case takes 1 away.
const char *kPascal = R"(
function Bench(n: Integer): Integer;
var
  i, j, total: Integer;
  s, t, acc: String;
begin
  total := 0;
  acc := '';
  for i := 1 to n do
  begin
    t := IntToStr(i);
    s := 'item' + t + ':' + UpperCase(Copy('abcdefghij', (i mod 5) + 1, 3));
    if Pos('7', t) > 0 then
      total := total + Length(s)
    else
      total := total + 1;
    acc := acc + Copy(s, 1, 2);
    if Length(acc) > 1000 then
      acc := Copy(acc, 500, 100);
    j := 0;
    while j < 5 do
    begin
      total := total + (j * i) mod 7;
      j := j + 1;
    end;
    case i mod 3 of
      0: total := total + 2;
      1: total := total - 1;
    else
      total := total + 0;
    end;
  end;
  Result := total + Length(acc);
end;
)";

// string.sub takes an end position where Copy takes a length, so Copy(acc, 500, 100) becomes
// positions 500 to 599. The script times the call itself, leaving out process start and
// compilation, and prints the result and the seconds for BM_Lua to split.
const char *kLua = R"(
local function bench(n)
  local total, acc = 0, ""
  for i = 1, n do
    local t = tostring(i)
    local k = i % 5
    local s = "item" .. t .. ":" .. string.upper(string.sub("abcdefghij", k + 1, k + 3))
    if string.find(t, "7", 1, true) then
      total = total + #s
    else
      total = total + 1
    end
    acc = acc .. string.sub(s, 1, 2)
    if #acc > 1000 then
      acc = string.sub(acc, 500, 599)
    end
    local j = 0
    while j < 5 do
      total = total + (j * i) % 7
      j = j + 1
    end
    local m = i % 3
    if m == 0 then
      total = total + 2
    elseif m == 1 then
      total = total - 1
    else
      total = total + 0
    end
  end
  return total + #acc
end
local n = tonumber(arg[1])
local t0 = os.clock()
local r = bench(n)
local t1 = os.clock()
io.write(string.format("%d %.9f\n", r, t1 - t0))
)";

// Bench wraps Fib so that BM_PascalScript can call both workloads by one name. For n = 27 the
// result is 196418, reached through 635,621 calls of Fib.
const char *kPascalCalls = R"(
function Fib(n: Integer): Integer;
begin
  if n < 2 then
    Result := n
  else
    Result := Fib(n - 1) + Fib(n - 2);
end;
function Bench(n: Integer): Integer;
begin
  Result := Fib(n);
end;
)";

const char *kLuaCalls = R"(
local function fib(n)
  if n < 2 then return n else return fib(n - 1) + fib(n - 2) end
end
local n = tonumber(arg[1])
local t0 = os.clock()
local r = fib(n)
local t1 = os.clock()
io.write(string.format("%d %.9f\n", r, t1 - t0))
)";

// One workload: the same program in both languages and its argument.
struct Workload {
    // Used in the benchmark names and as the name of the Lua file.
    const char *name;
    const char *pascal;
    const char *lua;
    int n;
    QString luaFile;
    // Totals over all runs, from which main() takes the averages.
    double oursSeconds = 0, luaSeconds = 0;
    // The starting values differ, so two sides that have not run cannot appear to agree.
    qint64 oursResult = -1, luaResult = -2;
    int oursRuns = 0, luaRuns = 0;
};

// The registered benchmarks keep pointers to these entries and write their totals into them, so
// the array has to outlive the run.
Workload gWork[] = {
    {"loop_and_strings", kPascal, kLua, 200000, {}},
    {"recursive_calls", kPascalCalls, kLuaCalls, 27, {}},
};

void BM_PascalScript(benchmark::State &state, Workload *w)
{
    kv::pascalscript::Engine engine;
    engine.setStepLimit(0);
    // Compiled once, outside the loop, so the measured time is execution alone.
    if (!engine.compile(QString::fromLatin1(w->pascal)).ok()) {
        state.SkipWithError("compile failed");
        return;
    }
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        auto r = engine.call(QStringLiteral("Bench"), {w->n});
        const double s = double(timer.nsecsElapsed()) / 1e9;
        if (!r.ok()) {
            state.SkipWithError(r.error().toUtf8().constData());
            return;
        }
        w->oursResult = r.value().toLongLong();
        // Reports the script call's own time; the benchmark is registered with manual timing.
        state.SetIterationTime(s);
        w->oursSeconds += s;
        ++w->oursRuns;
    }
}

void BM_Lua(benchmark::State &state, Workload *w)
{
    const QString lua = QStandardPaths::findExecutable(QStringLiteral("lua5.4"));
    if (lua.isEmpty()) {
        state.SkipWithError("lua5.4 not installed");
        return;
    }
    for (auto _ : state) {
        QProcess p;
        // The number becomes arg[1] in the script. A new process starts for each iteration, but
        // its start-up is not in the time the script reports.
        p.start(lua, {w->luaFile, QString::number(w->n)});
        // Gives the process two minutes. The wait also returns false if it could not be started.
        if (!p.waitForFinished(120000) || p.exitCode() != 0) {
            state.SkipWithError("lua5.4 failed");
            return;
        }
        // Expects a line such as "196418 0.031000000", which splits into exactly two parts.
        const QList<QByteArray> parts = p.readAllStandardOutput().trimmed().split(' ');
        if (parts.size() != 2) {
            state.SkipWithError("unexpected lua output");
            return;
        }
        w->luaResult = parts[0].toLongLong();
        const double s = parts[1].toDouble();
        state.SetIterationTime(s);
        w->luaSeconds += s;
        ++w->luaRuns;
    }
}

} // namespace

int main(int argc, char **argv)
{
    // Changes the loop workload alone; the depth of the recursion stays at 27. The flag remains in
    // argv, which is harmless because unrecognized arguments are not reported as errors below.
    for (int k = 1; k < argc; ++k)
        if (std::strncmp(argv[k], "--n=", 4) == 0)
            gWork[0].n = std::atoi(argv[k] + 4);
    // Lives until main() returns, because the Lua files in it are read while the benchmarks run.
    QTemporaryDir dir;
    for (Workload &w : gWork) {
        w.luaFile = dir.filePath(QString::fromLatin1(w.name) + QStringLiteral(".lua"));
        // Closed at the end of each pass, which flushes the script to disk before an interpreter
        // opens it.
        QFile f(w.luaFile);
        if (!f.open(QIODevice::WriteOnly))
            return 2;
        f.write(w.lua);
    }
    for (Workload &w : gWork) {
        benchmark::RegisterBenchmark((std::string("PascalScript/") + w.name).c_str(), BM_PascalScript, &w)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((std::string("Lua5.4/") + w.name).c_str(), BM_Lua, &w)->UseManualTime()->Unit(benchmark::kMillisecond);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    int rc = 0;
    for (const Workload &w : gWork) {
        // Without a run on both sides, for example when lua5.4 is missing or a filter left one
        // out, there is no ratio and the division below would be by zero.
        if (!w.oursRuns || !w.luaRuns)
            continue;
        const double ours = w.oursSeconds / w.oursRuns, theirs = w.luaSeconds / w.luaRuns;
        const bool agree = w.oursResult == w.luaResult;
        // A ratio above 1 means our interpreter is slower: 30 ms against 10 ms prints 3.00.
        std::printf("%-17s n=%-7d ours %8.2f ms  lua5.4 %8.2f ms  ratio ours/lua %.2f  results %s (%lld)\n", w.name, w.n, ours * 1e3,
                    theirs * 1e3, ours / theirs, agree ? "agree" : "DIFFER", (long long)w.oursResult);
        // Differing results make the exit code 1, since the times then do not describe the same
        // work.
        if (!agree)
            rc = 1;
    }
    return rc;
}
