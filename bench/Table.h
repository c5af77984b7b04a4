// The result table: one line per workload and contender, printed as text and as CSV.
#pragma once

#include "BenchCore.h"

#include <string>
#include <vector>

namespace bench {

enum class RowKind { Ours, Peer, Limit };

struct Row {
    std::string workload; // label shown for the workload
    std::string workloadId;
    std::string widget;
    RowKind kind = RowKind::Peer;
    Result result;
    std::string group;     // compared only with rows of the same group
    bool compared = false; // ours: the line of its group the peers are compared with
};

class Table {
public:
    void Add(Row row) { fRows.push_back(std::move(row)); }
    const std::vector<Row>& Rows() const { return fRows; }

    // Our median over this row's median, within the row's workload and group; 0 when either is missing.
    // A peer that did not finish makes it an upper bound.
    double RatioOursTo(const Row& row) const;

    std::string Text() const;
    std::string Csv() const;

private:
    const Row* OursFor(const std::string& workloadId, const std::string& group) const;
    std::vector<Row> fRows;
};

// The median a row is compared by: per operation when the workload has operations, else per run.
double RowSeconds(const Result& r);

} // namespace bench
