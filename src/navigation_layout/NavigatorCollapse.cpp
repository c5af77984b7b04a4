// Folding of dynamic sections: a section opens at an active record with a collapse level above 0 and
// vmdCollapsible, and ends at the first later record whose collapse level is lower.
#include "VelaMemo/navigation_layout/Navigator.h"

namespace vela {

namespace {

int32_t LevelInEffect(TVelaNavigator& nav) {
    return DynToCollapseLevel(*nav.GetpDynInfo());
}

DynInfoRec& Mutable(const DynInfoRec* r) {
    return const_cast<DynInfoRec&>(*r);
} // never the default here

// A scratch navigator on the same control, not registered with it.
struct Scratch : TVelaNavigator {
    explicit Scratch(TVelaNavigator& from) : TVelaNavigator(nullptr) {
        fVMemo = from.fVMemo;
        Assign(from);
    }
    ~Scratch() override { fVMemo = nullptr; }
};

// Brackets a change with the control's BeginUpdate/EndUpdate.
struct UpdateBracket {
    IvmTextHost* memo;
    explicit UpdateBracket(IvmTextHost* m) : memo(m) {
        if (memo) memo->BeginUpdate();
    }
    ~UpdateBracket() {
        if (memo) memo->EndUpdate();
    }
};

} // namespace

// Moves nav right of the record that opens the level-`level` section it stands in; returns the
// paragraph, or -1 when no opening record is found.
int32_t TVelaNavigator::FindSectionStart(int32_t level) {
    while (LevelInEffect(*this) >= level) {
        if (!PreviousDyn()) {
            SetPos(0);
            break;
        }
    }
    while (LevelInEffect(*this) < level)
        if (!NextDyn()) return -1;
    if (DynNb() == 0) return -1;
    return ParNumber();
}

bool TVelaNavigator::GetCollapseLevels(int32_t& StartLevel, int32_t& EndLevel, int32_t& BarLevel) {
    bool collapsed = false;
    int32_t line = ParLine();
    vmsGetParLevels(*fPar, line, StartLevel, EndLevel, BarLevel, collapsed);
    return collapsed;
}

bool TVelaNavigator::Collapse(bool DoOuterSection) {
    // Folding assumes one display line per paragraph.
    if (!fVMemo || fVMemo->WordWrap() || fVMemo->Alignment() != taLeftJustify) return false;
    TParagraphsList& list = List();
    fVMemo->DoDynParse(ParNumber(), ParNumber(), true);
    const DynInfoRec& rec = *GetpDynInfo();
    if (!rec.Active() || rec.CollpsLevel <= 0) return false;
    if (!DoOuterSection && rec.CollpsState.bits != (1 << vmdCollapsible)) return false;
    const int32_t a = rec.CollpsLevel;

    Scratch open(*this);
    const int32_t S = open.FindSectionStart(a);
    if (S < 0) return false;
    Scratch end(static_cast<TVelaNavigator&>(open));
    int32_t E;
    for (;;) {
        // Step until a record of a lower level has been passed, or the text ends.
        while (end.NextDyn())
            if (LevelInEffect(end) < a) break;
        E = end.ParNumber();
        if (LevelInEffect(end) >= a) E = list.Count() - 1;
        if (E <= list.fLastStartStopParsed) break;
        const int32_t parsedBefore = list.fLastStartStopParsed;
        fVMemo->DoDynParse(E, E, true);
        if (list.fLastStartStopParsed == parsedBefore) break; // nothing more to learn
        open.Invalidate();
        open.SetPos(fPos);
        if (open.FindSectionStart(a) != S) return false;
        end.Assign(open);
    }

    UpdateBracket bracket(fVMemo);
    ParInfo& sPar = *list.Par(S);
    TDynInfoArray& sd = sPar.ParExtra->DynCodes;
    const int32_t first = open.DynNb() - 1;
    sd[first].CollpsState.Include(vmdCollapsed);
    for (size_t r = first + 1; r < sd.size(); ++r)
        if (DynToCollapseLevel(sd[r]) == a) sd[r].CollpsState.Include(vmdCollapsed);
    const bool sHidden = sPar.ParState.Contains(vmpHidden);
    const int32_t line = sPar.StartLine + (sHidden ? 0 : 1);

    list.ExtendMods(S, 0, E);
    int32_t hidden = 0;
    for (int32_t p = S + 1; p <= E; ++p) {
        ParInfo& par = *list.Par(p);
        if (par.HasExtra()) {
            const DynInfoRec* start = par.ParExtra->StartDynAttrib;
            if (DynToCollapseLevel(*start) == a) Mutable(start).CollpsState.Include(vmdCollapsed);
            for (DynInfoRec& r : par.ParExtra->DynCodes)
                if (DynToCollapseLevel(r) == a) r.CollpsState.Include(vmdCollapsed);
        }
        par.StartLine = line;
        if (!par.ParState.Contains(vmpHidden)) {
            par.ParState.Include(vmpHidden);
            hidden += GetLineCount(par);
        }
    }
    if (hidden > 0) {
        list.UpdateLines(E + 1, -hidden);
        list.fVisibleLineCount -= hidden;
        list.fModLinesOffset -= hidden;
    }
    return true;
}

bool TVelaNavigator::Expand(bool DoOuterSection) {
    TParagraphsList& list = List();
    const DynInfoRec& rec = *GetpDynInfo();
    if (!rec.Active() || rec.CollpsLevel <= 0) return false;
    if (!DoOuterSection && !rec.CollpsState.Contains(vmdCollapsible)) return false;
    const int32_t a = rec.CollpsLevel;

    Scratch open(*this);
    const int32_t S = open.FindSectionStart(a);
    if (S < 0) return false;
    ParInfo& sPar = *list.Par(S);
    TDynInfoArray& sd = sPar.ParExtra->DynCodes;
    const int32_t first = open.DynNb() - 1;
    if (!sd[first].CollpsState.Contains(vmdCollapsed)) return false;

    UpdateBracket bracket(fVMemo);
    sd[first].CollpsState.Exclude(vmdCollapsed);
    // The level of the folded inner section being passed, 0 for none. It ends at the first record
    // below its level, as every section does, so text after it is shown again even when that
    // record lies above level a.
    int32_t inner = 0;
    bool closed = false;
    // Scans records; returns true when the section closes among them.
    auto scan = [&](TDynInfoArray& d, size_t from) {
        for (size_t r = from; r < d.size(); ++r) {
            const int32_t lv = DynToCollapseLevel(d[r]);
            if (lv < inner) inner = 0;
            if (lv == a) {
                d[r].CollpsState.Exclude(vmdCollapsed);
            } else if (lv < a) {
                return true;
            } else if (inner == 0 && d[r].CollpsState.Contains(vmdCollapsible) &&
                       d[r].CollpsState.Contains(vmdCollapsed)) {
                inner = lv;
            }
        }
        return false;
    };
    closed = scan(sd, first + 1);
    int32_t shown = 0, last = S;
    for (int32_t p = S + 1; !closed && p < list.Count(); ++p) {
        ParInfo& par = *list.Par(p);
        last = p;
        par.StartLine += shown;
        if (par.HasExtra()) {
            const DynInfoRec* start = par.ParExtra->StartDynAttrib;
            if (DynToCollapseLevel(*start) == a) Mutable(start).CollpsState.Exclude(vmdCollapsed);
        }
        if (par.ParState.Contains(vmpHidden) && inner == 0) {
            par.ParState.Exclude(vmpHidden);
            shown += GetLineCount(par);
        }
        if (par.HasExtra()) closed = scan(par.ParExtra->DynCodes, 0);
    }
    list.ExtendMods(S, 0, last);
    if (shown > 0) {
        list.UpdateLines(last + 1, shown);
        list.fVisibleLineCount += shown;
        list.fModLinesOffset += shown;
    }
    return true;
}

bool TVelaNavigator::ExpandAllLevels() {
    const int32_t a = LevelInEffect(*this);
    if (a == 0) return false;
    UpdateBracket bracket(fVMemo);
    Scratch c(*this);
    // Back to the record that opens the level-a section: inner sections passed on the way, folded
    // or not, have closed before the navigator and are left alone.
    auto beforeOpening = [&] {
        const int32_t lv = LevelInEffect(c);
        return lv > a || (lv == a && !c.GetpDynInfo()->CollpsState.Contains(vmdCollapsible));
    };
    while (beforeOpening())
        if (!c.PreviousDyn()) break;
    bool any = c.Expand(false);
    while (LevelInEffect(c) >= a)
        if (!c.PreviousDyn()) break;
    if (LevelInEffect(c) < a && c.ExpandAllLevels()) any = true;
    return any;
}

} // namespace vela
