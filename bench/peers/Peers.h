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

// A peer widget: one operation per widget workload.
class WidgetPeer : public Contender {
public:
    bool Applies(Workload w) const override { return IsWidgetWorkload(w); }
    Result Run(Workload w, const Context& ctx) override {
        switch (w) {
        case Workload::Load:
            return Load(ctx);
        case Workload::Highlight:
            return Highlight(ctx);
        case Workload::Layout:
            return Layout(ctx);
        case Workload::Typing:
            return Typing(ctx);
        default:
            return NotAvailable();
        }
    }

protected:
    virtual Result Load(const Context& ctx) = 0;
    virtual Result Highlight(const Context& ctx) = 0;
    virtual Result Layout(const Context& ctx) = 0;
    virtual Result Typing(const Context& ctx) = 0;
};

std::unique_ptr<Contender> MakeQScintillaPeer();    // "not available" when built without QScintilla
std::unique_ptr<Contender> MakePlainTextEditPeer(); // "not available" when built without Qt
void AddCliExporters(std::vector<std::unique_ptr<Contender>>& out);

// What CHighlighter marks at each character of src, in the form of ours::MarkedClasses; empty when
// built without Qt.
std::string SyntaxHighlighterClasses(const std::string& src);

// The versions of the peer widgets' libraries in this build, for the table's heading.
std::string PeerVersions();

} // namespace bench
