#ifndef OSTREL_EXPORT_H_
#define OSTREL_EXPORT_H_

// Marks what libostrel.so exports; everything else stays hidden.
#if defined(_WIN32)
#define OSTREL_EXPORT __declspec(dllexport)
#define OSTREL_STDCALL __stdcall
#else
#define OSTREL_EXPORT __attribute__((visibility("default")))
#define OSTREL_STDCALL
#endif

#endif  // OSTREL_EXPORT_H_
