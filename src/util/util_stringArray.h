#pragma once

#include "util/util_string8.h"
#include "util/util_vector.h"

#include <cstring>

// An owned list of strings: the array deletes the strings it points to in RemoveAll and
// in its destructor. Not copyable, since two arrays would delete the same strings.
template <class S> class util_stringArray {
public:
    util_stringArray() = default;
    util_stringArray(const util_stringArray&) = delete;
    util_stringArray& operator=(const util_stringArray&) = delete;
    ~util_stringArray() { RemoveAll(); }

    // Appends an owned copy of text (the empty string for null).
    S* Add(const char* text)
    {
        S* s = new S();
        *s = text;
        return adopt(s);
    }

    void RemoveAll()
    {
        for (unsigned long i = 0; i < m_items.GetSize(); ++i)
            delete m_items[i];
        m_items.SetSize(0);
        m_items.FreeExtra();
    }

    // Splits source from byte index start at the separator, appending the pieces and
    // returning the new element count. Outside quotes empty fields are dropped; a
    // double-quoted part keeps every byte, the separator included, and is appended even
    // when empty. Quotes are plain bytes when the separator is '%', '"' or '*'. With
    // skipLeadingBlanks, bytes below '!' at the start of a piece are dropped.
    int SplitString(const char* source, char separator, bool skipLeadingBlanks = false, int start = 0)
    {
        if (!source)
            return GetSize();
        const bool quotes = separator != '%' && separator != '"' && separator != '*';
        const unsigned char* p = reinterpret_cast<const unsigned char*>(source);
        size_t length = std::strlen(source);
        size_t i = start > 0 ? static_cast<size_t>(start) : 0;
        S token;
        bool inQuotes = false;
        for (; i < length; ++i) {
            char c = static_cast<char>(p[i]);
            if (quotes && c == '"') {
                if (inQuotes)
                    take(token);
                inQuotes = !inQuotes;
                continue;
            }
            if (inQuotes) {
                token += c;
                continue;
            }
            if (c == separator) {
                if (!token.IsEmpty())
                    take(token);
                continue;
            }
            if (skipLeadingBlanks && token.IsEmpty() && p[i] < '!')
                continue;
            token += c;
        }
        if (!token.IsEmpty())
            take(token);
        return GetSize();
    }

    int GetSize() const { return static_cast<int>(m_items.GetSize()); }
    // Null outside 0 .. size - 1.
    S* GetAt(int i) const
    {
        return i >= 0 && static_cast<unsigned long>(i) < m_items.GetSize()
            ? m_items[static_cast<unsigned long>(i)]
            : nullptr;
    }
    S& operator[](int i) const { return *m_items[static_cast<unsigned long>(i)]; }

private:
    S* adopt(S* s)
    {
        if (!m_items.Add(s)) {
            delete s;
            return nullptr;
        }
        return s;
    }
    void take(S& token)
    {
        S* s = new S(std::move(token));
        adopt(s);
        token.Init();
    }

    util_vector<S*> m_items;
};
