/*
 * Keeps untyped pointers in a vector and reports non-null ones to Notify as they enter or leave.
 * The vector is changed before the Notify call, so an override sees the list already updated.
 * SetCount and Clear shrink through Delete, so dropped pointers are reported one by one, last
 * first; Exchange, Move, Pack and Sort report nothing, since no non-null pointer enters or leaves.
 */
#include "VelaMemo/toolkit/rtl/Lists.h"

#include <algorithm>

namespace tk {

void TList::Check(int32_t i) const {
    if (i < 0 || i >= Count()) throw ERangeError();
}

void TList::SetCount(int32_t n) {
    if (n < 0) throw ERangeError();
    while (Count() > n) Delete(Count() - 1);
    fItems.resize(static_cast<size_t>(n), nullptr);
}

void TList::SetCapacity(int32_t n) {
    if (n < Count()) throw ERangeError();
    if (n > Capacity()) {
        fItems.reserve(static_cast<size_t>(n));
    } else {
        // reserve cannot shrink a vector, so the items go into a fresh one that takes the old
        // one's place.
        std::vector<void*> copy;
        copy.reserve(static_cast<size_t>(n));
        copy.assign(fItems.begin(), fItems.end());
        fItems.swap(copy);
    }
}

void* TList::Items(int32_t i) const {
    Check(i);
    return fItems[static_cast<size_t>(i)];
}

void TList::SetItems(int32_t i, void* p) {
    Check(i);
    void* old = fItems[static_cast<size_t>(i)];
    // Storing the same pointer again sends no notification; otherwise the old one is reported
    // before the new.
    if (old == p) return;
    fItems[static_cast<size_t>(i)] = p;
    if (old) Notify(old, TListNotification::lnDeleted);
    if (p) Notify(p, TListNotification::lnAdded);
}

int32_t TList::Add(void* p) {
    fItems.push_back(p);
    if (p) Notify(p, TListNotification::lnAdded);
    return Count() - 1;
}

void TList::Insert(int32_t i, void* p) {
    if (i < 0 || i > Count()) throw ERangeError();
    fItems.insert(fItems.begin() + i, p);
    if (p) Notify(p, TListNotification::lnAdded);
}

void TList::Delete(int32_t i) {
    Check(i);
    void* p = fItems[static_cast<size_t>(i)];
    fItems.erase(fItems.begin() + i);
    if (p) Notify(p, TListNotification::lnDeleted);
}

int32_t TList::IndexOf(const void* p) const {
    const auto it = std::find(fItems.begin(), fItems.end(), p);
    return it == fItems.end() ? -1 : static_cast<int32_t>(it - fItems.begin());
}

int32_t TList::Remove(void* p) {
    const int32_t i = IndexOf(p);
    if (i >= 0) Delete(i);
    return i;
}

// Erases directly instead of through Delete, so the pointer is reported as lnExtracted and not as
// lnDeleted.
void* TList::Extract(void* p) {
    const int32_t i = IndexOf(p);
    if (i < 0) return nullptr;
    fItems.erase(fItems.begin() + i);
    if (p) Notify(p, TListNotification::lnExtracted);
    return p;
}

void TList::Exchange(int32_t a, int32_t b) {
    Check(a);
    Check(b);
    std::swap(fItems[static_cast<size_t>(a)], fItems[static_cast<size_t>(b)]);
}

void TList::Move(int32_t from, int32_t to) {
    if (from == to) return;
    Check(from);
    Check(to);
    void* p = fItems[static_cast<size_t>(from)];
    // The index to counts after the removal: moving 0 to 2 in A B C D gives B C D, then B C A D.
    fItems.erase(fItems.begin() + from);
    fItems.insert(fItems.begin() + to, p);
}

void TList::Pack() {
    fItems.erase(std::remove(fItems.begin(), fItems.end(), nullptr), fItems.end());
}

void TList::Sort(const std::function<int(void*, void*)>& compare) {
    std::stable_sort(fItems.begin(), fItems.end(), [&](void* a, void* b) { return compare(a, b) < 0; });
}

void TList::Clear() {
    SetCount(0);
    // Swapping with an empty vector gives up the storage, which resize would keep.
    std::vector<void*>().swap(fItems);
}

void TList::Notify(void*, TListNotification) {}

} // namespace tk
