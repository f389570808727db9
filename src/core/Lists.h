#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

// A growable list of 32-bit integers; created with a starting count of zero items.
class TIntList {
public:
    explicit TIntList(int32_t count = 0) : FItems(static_cast<std::size_t>(count), 0) {}

    int32_t Add(int32_t value) {
        FItems.push_back(value);
        return Count() - 1;
    }
    void Clear() { FItems.clear(); }
    int32_t Count() const { return static_cast<int32_t>(FItems.size()); }
    int32_t operator[](int32_t index) const { return FItems[static_cast<std::size_t>(index)]; }
    int32_t& operator[](int32_t index) { return FItems[static_cast<std::size_t>(index)]; }
    bool Contains(int32_t value) const {
        for (int32_t item : FItems)
            if (item == value)
                return true;
        return false;
    }
    auto begin() const { return FItems.begin(); }
    auto end() const { return FItems.end(); }

private:
    std::vector<int32_t> FItems;
};

// A growable list of references to objects that someone else owns.
template <class T>
class TPtrList {
public:
    int32_t Add(T* item) {
        FItems.push_back(item);
        return Count() - 1;
    }
    void Clear() { FItems.clear(); }
    int32_t Count() const { return static_cast<int32_t>(FItems.size()); }
    T* operator[](int32_t index) const { return FItems[static_cast<std::size_t>(index)]; }
    bool Contains(const T* item) const {
        for (T* p : FItems)
            if (p == item)
                return true;
        return false;
    }
    // Removes every occurrence of item; returns whether any was there.
    bool Remove(const T* item) {
        return std::erase(FItems, item) > 0;
    }
    // The place of the first occurrence of item, or -1.
    int32_t IndexOf(const T* item) const {
        for (std::size_t i = 0; i < FItems.size(); ++i)
            if (FItems[i] == item)
                return static_cast<int32_t>(i);
        return -1;
    }
    // Takes the item at curIndex out and puts it back at newIndex; the count stays the same.
    void Move(int32_t curIndex, int32_t newIndex) {
        if (curIndex == newIndex)
            return;
        const auto from = FItems.begin() + curIndex;
        const auto to = FItems.begin() + newIndex;
        if (curIndex < newIndex)
            std::rotate(from, from + 1, to + 1);
        else
            std::rotate(to, from, from + 1);
    }
    auto begin() const { return FItems.begin(); }
    auto end() const { return FItems.end(); }

private:
    std::vector<T*> FItems;
};
