// The peers: editor widgets of other designs and command-line exporters, each in a file of its own.
#pragma once

#include "../Contender.h"

namespace bench {

// Workloads the peer widgets take part in.
inline const std::vector<Workload> kWidgetWorkloads = {Workload::Load, Workload::Highlight, Workload::Layout,
                                                       Workload::Typing};
inline bool IsWidgetWorkload(Workload w) {
    for (Workload x : kWidgetWorkloads)
        if (x == w) return true;
    return false;
}

std::unique_ptr<Contender> MakeQScintillaPeer();    // "not available" when built without QScintilla
std::unique_ptr<Contender> MakePlainTextEditPeer(); // "not available" when built without Qt
void AddCliExporters(std::vector<std::unique_ptr<Contender>>& out);

// What CHighlighter marks at each character of src, in the form of ours::MarkedClasses; empty when
// built without Qt.
std::string SyntaxHighlighterClasses(const std::string& src);

// The versions of the peer widgets' libraries in this build, for the table's heading.
std::string PeerVersions();

} // namespace bench
