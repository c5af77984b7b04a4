// A list of untyped pointers whose slots may hold null.
#pragma once

#include "VelaMemo/toolkit/rtl/SysUtils.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace tk {

enum class TListNotification { lnAdded, lnExtracted, lnDeleted };

// Every index outside 0 .. Count-1 raises ERangeError ("List index out of bounds"); Insert also
// accepts Count. The list never owns what its slots point to.
class TList {
public:
    TList() = default;
    virtual ~TList() = default;
    TList(const TList&) = delete;
    TList& operator=(const TList&) = delete;

    int32_t Count() const { return static_cast<int32_t>(fItems.size()); }
    // Growing fills the new slots with null; shrinking drops the last slots.
    void SetCount(int32_t n);
    int32_t Capacity() const { return static_cast<int32_t>(fItems.capacity()); }
    // A capacity below Count raises ERangeError.
    void SetCapacity(int32_t n);

    void* Items(int32_t i) const;
    void SetItems(int32_t i, void* p);
    void* Get(int32_t i) const { return Items(i); }
    void Put(int32_t i, void* p) { SetItems(i, p); }
    void* operator[](int32_t i) const { return Items(i); }
    void* First() const { return Items(0); }
    void* Last() const { return Items(Count() - 1); }
    void** List() { return fItems.data(); }

    // Returns the index of the new slot.
    int32_t Add(void* p);
    void Insert(int32_t i, void* p);
    void Delete(int32_t i);
    // Removes the first slot holding p and returns its index (-1 when absent).
    int32_t Remove(void* p);
    // Removes the first slot holding p and returns p (null when absent).
    void* Extract(void* p);
    int32_t IndexOf(const void* p) const;
    void Exchange(int32_t a, int32_t b);
    void Move(int32_t from, int32_t to);
    // Drops the null slots.
    void Pack();
    // Stable sort with a three-way comparison (negative, zero, positive).
    void Sort(const std::function<int(void*, void*)>& compare);
    virtual void Clear();

protected:
    // Called after a pointer enters or leaves the list (not for null slots).
    virtual void Notify(void* p, TListNotification action);

private:
    void Check(int32_t i) const;
    std::vector<void*> fItems;
};

} // namespace tk
