// One open file: a TVelaMemo in a tab page, the file it came from and how that file is stored.
#pragma once

#include "FileFormat.h"

#include <QDateTime>
#include <QWidget>

#include <memory>

namespace velapad {

class TPadDocument : public QWidget {
    Q_OBJECT
public:
    explicit TPadDocument(int untitledNumber, QWidget* parent = nullptr);
    ~TPadDocument() override;

    vela::TVelaMemo& Memo() { return *fMemo; }
    // The widget of the control (frame, scroll bars and client area).
    QWidget* MemoWidget() const { return fMemoWidget; }
    // Gives the keyboard focus to the control's client area, where keys reach it.
    void FocusMemo();

    // Empty for a new text that has never been saved.
    const QString& Path() const { return fPath; }
    // The file name, or "Untitled n".
    QString DisplayName() const;
    bool Modified() const;

    TFileFormat Format() const { return fFormat; }
    // The format the next save writes; changing it marks the text modified.
    void SetFormat(const TFileFormat& f);
    // Keeps the undo history beside the file: saved with it, restored when it is read.
    void SetKeepUndo(bool on) { fKeepUndo = on; }
    const QString& FileType() const { return fFileType; }
    void SetFileType(const QString& type);

    // Reads the file into the control. Answers an error message (the text is then unchanged) or an
    // empty string; a notice about how the file was read goes to notice.
    QString Load(const QString& path, QString* notice = nullptr);
    // Reads the file again, keeping the caret and the view where they were as far as the new text
    // allows.
    QString Reload();
    // A new, empty text that saves to path.
    void BindToNewFile(const QString& path);
    // Writes the text to path in its format; on success the document is bound to path and
    // unmodified. Answers an error message or an empty string.
    QString SaveTo(const QString& path);

    // The file changed on disk (size or time) since it was read or written here, or went away.
    bool ChangedOnDisk() const;
    // Takes the file's present state as the known one (the user has chosen to keep the text).
    void AcceptDiskState();

signals:
    void TextChanged();
    void SelectionMoved();
    void Progress();

private:
    std::unique_ptr<vela::TVelaMemo> fMemo;
    QWidget* fMemoWidget = nullptr;
    int fUntitledNumber;
    QString fPath;
    TFileFormat fFormat;
    QString fFileType;
    bool fOnDisk = false;
    bool fKeepUndo = false;
    QDateTime fDiskTime;
    qint64 fDiskSize = -1;
};

} // namespace velapad
