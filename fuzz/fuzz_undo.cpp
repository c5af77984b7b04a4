// Undo streams: the level, the count, and each record's size and buffer, loaded over a text. A stream
// that is short or whose records do not fit the text raises the library's exception and leaves an
// empty list and the text untouched. A list that loads saves to the same bytes, loads again over the
// same text, and can be undone and redone to its ends with the store and the list consistent after
// every step; a record that no longer fits the text on the way empties the list, never the store.
#include "FuzzSupport.h"

#include "VelaMemo/control/VelaMemo.h"
#include "VelaMemo/control/VelaMemoEdit.h"

using namespace vela;

namespace {

std::string Saved(TVelaMemo& m) {
    tk::TMemoryStream s;
    m.SaveUndo(s);
    return std::string(static_cast<const char*>(s.Memory()), static_cast<size_t>(s.Size()));
}

void Check(TVelaMemo& m) {
    m.CheckIntegrity();
    m.CheckUndoIntegrity();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Init();
    fuzz::TFuzzInput in(data, size);
    const uint8_t setup = in.Byte();
    TVelaMemo m;
    m.SetUpdateMode(umImmediate);
    m.SetStaticFormat(setup & 1);
    m.SetText(in.Text(24));
    m.ClearUndo();
    const std::u16string text = m.Text();
    const std::string bytes = in.Rest();
    tk::TMemoryStream s;
    fuzz::Fill(s, bytes.data(), bytes.size());
    try {
        m.LoadUndo(s);
    } catch (const EUndoStreamError&) {
        if (m.UndoCount() != 0 || m.UndoTotalSize() != 0 || m.UndoLevel() != 0) __builtin_trap();
        if (m.Text() != text) fuzz::Diverged("text after a failed load", m.Text(), text);
        m.Finalize();
        return 0;
    } catch (const tk::Exception&) {
        __builtin_trap(); // a bad stream is reported as an undo stream error
    }
    Check(m);
    if (m.Text() != text) fuzz::Diverged("text after loading the undo list", m.Text(), text);

    // What loaded saves to a stream that loads again over the same text and saves the same.
    const std::string saved = Saved(m);
    {
        TVelaMemo again;
        again.SetUpdateMode(umImmediate);
        again.SetStaticFormat(setup & 1);
        again.SetText(text);
        again.ClearUndo();
        tk::TMemoryStream back;
        fuzz::Fill(back, saved.data(), saved.size());
        again.LoadUndo(back);
        if (Saved(again) != saved) fuzz::Diverged("undo list saved again", Saved(again), saved);
        again.Finalize();
    }

    // To the oldest state, to the newest, and back, each step bounded by the records there are. Each
    // redo takes back exactly what its undo did, so while no record was refused the newest state is the
    // loaded text again when the loaded list had nothing to redo.
    const int32_t count = m.UndoCount();
    const bool atNewest = m.UndoLevel() == count;
    for (int round = 0; round < 3; ++round) {
        const bool back = round != 1;
        for (int32_t n = m.UndoCount() + 1; n > 0 && (back ? m.CanUndo() : m.CanRedo()); --n) {
            if (back)
                m.Undo();
            else
                m.Redo();
            Check(m);
        }
        if (back ? m.CanUndo() : m.CanRedo()) __builtin_trap(); // a step that changed no level
        if (round == 1 && atNewest && m.UndoCount() == count && m.UndoLevel() == count && m.Text() != text)
            fuzz::Diverged("text after undoing and redoing every record", m.Text(), text);
    }
    m.Finalize();
    return 0;
}
