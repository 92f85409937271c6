#pragma once

// A shared library opened at its first use rather than with the program: every library loaded
// with the program lengthens each start, and a missing one then fails only what needs it.

namespace orv::os {

class LateLibrary
{
public:
    // Opens the library by its versioned file name ("libgif.so.7"); a library that cannot be
    // opened resolves nothing.
    explicit LateLibrary(const char* fileName);

    // Sets the function pointer to the library's function of that name, or to null; one
    // missing function makes the whole library unusable.
    template <typename Function>
    void resolve(Function*& function, const char* name)
    {
        function = reinterpret_cast<Function*>(symbol(name));
        m_complete = m_complete && function;
    }

    // Opened, and every function asked for was found.
    bool complete() const { return m_handle && m_complete; }

private:
    void* symbol(const char* name) const;

    void* m_handle = nullptr;
    bool m_complete = true;
};

} // namespace orv::os
