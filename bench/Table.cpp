/*
 * Turns the collected rows into an aligned text table and into CSV. Both walk the rows in the
 * order they were added and ask RatioOursTo for the comparison, which looks our row up by workload
 * id and group at that moment, so it may be added before or after the rows it is compared with.
 * Text goes through CellsOf, which formats the figures as strings before any width is known; Csv
 * writes plain numbers itself. Rows of one workload must be added next to each other for the text
 * layout to name the workload once.
 */
#include "Table.h"

#include <algorithm>
#include <array>
#include <cstdio>

namespace bench {

double RowSeconds(const Result& r) {
    return r.perOp.empty() ? Median(r.runs) : Median(r.perOp);
}

// The first match wins. The pointer leads into fRows, so a later Add can invalidate it.
const Row* Table::OursFor(const std::string& workloadId, const std::string& group) const {
    for (const Row& r : fRows)
        if (r.kind == RowKind::Ours && r.compared && r.workloadId == workloadId && r.group == group)
            return &r;
    return nullptr;
}

double Table::RatioOursTo(const Row& row) const {
    // Our own rows get no ratio; limit rows get one just as peers do.
    if (row.kind == RowKind::Ours || row.result.status != Status::Ok) return 0;
    const Row* ours = OursFor(row.workloadId, row.group);
    if (!ours || ours->result.status != Status::Ok) return 0;
    double mine = RowSeconds(ours->result), theirs = RowSeconds(row.result);
    // Ours at 0.2 s against theirs at 0.5 s gives 0.4. A time of zero yields 0, which both
    // printers show as an empty field.
    return theirs > 0 && mine > 0 ? mine / theirs : 0;
}

namespace {

constexpr size_t kColumns = 9;

// Two decimals, or two significant digits below 0.01 so that a small ratio does not read as zero.
std::string FormatRatio(double ratio) {
    // 0.4 prints as 0.40x, while 0.004321 takes the other branch and prints as 0.0043x.
    if (ratio >= 0.01) return FormatFixed(ratio, 2) + "x";
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2gx", ratio);
    return buf;
}
using Cells = std::array<std::string, kColumns>;

Cells CellsOf(const Table& t, const Row& row) {
    const Result& r = row.result;
    Cells c;
    c[0] = row.workload;
    c[1] = row.group.empty() ? row.widget : row.widget + " [" + row.group + "]";
    // A row without a result keeps its name and shows the reason in the last column; the figures
    // stay blank.
    if (r.status != Status::Ok) {
        c[8] = r.note;
        return c;
    }
    if (!r.runs.empty() || !r.perOp.empty()) { // a memory bound alone has no time
        c[2] = r.perOp.empty() ? std::to_string(r.runs.size()) : std::to_string(r.perOp.size()) + " ops";
        c[3] = FormatSeconds(RowSeconds(r));
    }
    if (!r.perOp.empty()) c[4] = FormatSeconds(Quantile(r.perOp, 0.99));
    // Throughput uses the median of whole runs even when the row is compared per operation.
    // Megabytes are decimal: 50,000,000 bytes in 0.5 s show as 100.0.
    if (r.bytes > 0 && !r.runs.empty() && Median(r.runs) > 0)
        c[5] = FormatFixed(r.bytes / Median(r.runs) / 1e6, 1);
    if (r.peakBytes >= 0) {
        c[6] = FormatBytes(static_cast<double>(r.peakBytes));
        if (!r.peakIsTotal) c[6].insert(0, 1, '+');
    }
    double ratio = t.RatioOursTo(row);
    // When the row's time is a lower bound, the ratio dividing by it is an upper one: our 2 s over
    // at least 10 s is at most 0.20x.
    if (ratio > 0) c[7] = (r.atLeast ? "at most " : "") + FormatRatio(ratio);
    if (r.atLeast && !c[3].empty()) c[3] = ">= " + c[3];
    c[8] = r.note;
    return c;
}

// Quotes a field only if it holds a comma, a quote or a line feed, and doubles inner quotes: 5"
// wide becomes "5"" wide".
std::string CsvField(const std::string& s) {
    if (s.find_first_of(",\"\n") == std::string::npos) return s;
    std::string out = "\"";
    for (char ch : s) {
        if (ch == '"') out += '"';
        out += ch;
    }
    return out + "\"";
}

const char* StatusName(Status s) {
    switch (s) {
    case Status::Ok:
        return "ok";
    case Status::NotBuiltYet:
        return "not built yet";
    case Status::NotAvailable:
        return "not available";
    case Status::Failed:
        return "failed";
    }
    return "";
}

} // namespace

std::string Table::Text() const {
    const Cells header = {"workload", "widget", "runs", "median", "p99", "MB/s", "peak mem", "ours/this", ""};
    std::vector<Cells> lines{header};
    std::string last;
    for (const Row& row : fRows) {
        Cells c = CellsOf(*this, row);
        if (row.workloadId == last) c[0].clear(); // the workload is named once, on its first line
        last = row.workloadId;
        lines.push_back(c);
    }
    std::array<size_t, kColumns> width{};
    for (const Cells& c : lines)
        for (size_t i = 0; i < kColumns; ++i) width[i] = std::max(width[i], c[i].size());
    std::string out;
    for (size_t n = 0; n < lines.size(); ++n) {
        if (n > 1 && !lines[n][0].empty()) out += '\n'; // a blank line between workloads
        std::string line;
        for (size_t i = 0; i < kColumns; ++i) {
            const std::string& s = lines[n][i];
            bool right = i >= 2 && i <= 7; // figures align right
            std::string pad(width[i] - s.size(), ' ');
            line += right ? pad + s : s + (i + 1 < kColumns ? pad : "");
            if (i + 1 < kColumns) line += "  ";
        }
        while (!line.empty() && line.back() == ' ') line.pop_back();
        out += line + '\n';
    }
    return out;
}

std::string Table::Csv() const {
    // The column order here must match the concatenation in the loop below, field for field.
    // Figures of a row that is not Ok are left empty so that the columns still line up.
    std::string out = "workload,group,widget,kind,status,runs,ops,median_s,p99_s,mb_per_s,peak_bytes,at_"
                      "least,ours_to_this,note\n";
    for (const Row& row : fRows) {
        const Result& r = row.result;
        bool ok = r.status == Status::Ok;
        const char* kind = row.kind == RowKind::Ours ? "ours" : row.kind == RowKind::Peer ? "peer" : "limit";
        std::string mbs;
        if (ok && r.bytes > 0 && Median(r.runs) > 0) mbs = FormatFixed(r.bytes / Median(r.runs) / 1e6, 3);
        double ratio = RatioOursTo(row);
        out += CsvField(row.workloadId) + ',' + CsvField(row.group) + ',' + CsvField(row.widget) + ',' +
               kind + ',' + StatusName(r.status) + ',' + (ok ? std::to_string(r.runs.size()) : "") + ',' +
               (ok ? std::to_string(r.perOp.size()) : "") + ',' + (ok ? FormatFixed(RowSeconds(r), 6) : "") +
               ',' + (ok && !r.perOp.empty() ? FormatFixed(Quantile(r.perOp, 0.99), 6) : "") + ',' + mbs +
               ',' + (ok && r.peakBytes >= 0 ? std::to_string(r.peakBytes) : "") + ',' +
               (r.atLeast ? "1" : "0") + ',' + (ratio > 0 ? FormatFixed(ratio, 4) : "") + ',' +
               CsvField(r.note) + '\n';
    }
    return out;
}

} // namespace bench
