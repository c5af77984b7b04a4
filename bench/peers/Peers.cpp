/*
 * Assembles the list of contenders and the version line, whichever libraries the build has.
 * Without QScintilla or Qt, the factories return contenders that report "not available" and the
 * comparison functions return empty results, so callers link and run without conditionals of their
 * own.
 */
#include "Peers.h"

#ifdef VELA_BENCH_HAVE_QT
#include <QtGlobal>
#endif
#ifdef VELA_BENCH_HAVE_QSCINTILLA
#include <Qsci/qsciglobal.h>
#endif

namespace bench {

#ifndef VELA_BENCH_HAVE_QSCINTILLA
std::unique_ptr<Contender> MakeQScintillaPeer() {
    return std::make_unique<MissingContender>("QScintilla", kWidgetWorkloads, "not available");
}
std::vector<int32_t> QScintillaWrapCounts(const std::string&) {
    return {};
}
#endif
#ifndef VELA_BENCH_HAVE_QT
std::string SyntaxHighlighterClasses(const std::string&) {
    return "";
}
std::vector<std::vector<int32_t>> PlainTextEditWrapStarts(const std::string&) {
    return {};
}
std::unique_ptr<Contender> MakePlainTextEditPeer() {
    return std::make_unique<MissingContender>("QPlainTextEdit", kWidgetWorkloads, "not available");
}
#endif

std::string PeerVersions() {
    std::string v;
#ifdef VELA_BENCH_HAVE_QT
    v += std::string("Qt ") + qVersion();
#else
    v += "Qt not available";
#endif
#ifdef VELA_BENCH_HAVE_QSCINTILLA
    // The version macro is a string literal, joined at compile time; qVersion() above reports the
    // Qt library loaded at run time.
    v += ", QScintilla " QSCINTILLA_VERSION_STR;
#else
    v += ", QScintilla not available";
#endif
    return v;
}

std::vector<std::unique_ptr<Contender>> MakePeers() {
    std::vector<std::unique_ptr<Contender>> peers;
    peers.push_back(MakeQScintillaPeer());
    peers.push_back(MakePlainTextEditPeer());
    AddCliExporters(peers);
    return peers;
}

} // namespace bench
