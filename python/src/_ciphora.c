/* libciphora for Python: the module ciphora._ciphora, which the package
 * ciphora wraps. Built on the limited API of Python 3.9, so that one build
 * serves every later Python 3. Keys arrive as the five bytes of their values,
 * read by the package. Work on more than GIL_FREE_SIZE bytes runs with the
 * GIL released, so that threads encipher at once; streams, checkers and
 * outputs hold a lock of their own for that time. */
#define PY_SSIZE_T_CLEAN
#include <Python.h>
#include <ciphora/ciphora.h>
#include <pythread.h>
#include <string.h>

#ifdef __linux__
#include <sys/mman.h>
#endif

#if defined(Py_LIMITED_API) && Py_LIMITED_API + 0 < 0x030B0000
/* The buffer protocol joined the limited API in Python 3.11. Its functions
 * and struct have been exported unchanged since 3.3, and 3.9 and 3.10 are
 * fixed now, so declaring them here keeps one build that takes any
 * bytes-like object from 3.9 on (Linux, where extensions link against the
 * running interpreter). */
typedef struct {
    /* The fields keep the order and types of the interpreter's own struct, since
       PyObject_GetBuffer fills it in place; the code below reads only buf and len from it. */
    void* buf;
    PyObject* obj;
    Py_ssize_t len;
    Py_ssize_t itemsize;
    int readonly;
    int ndim;
    char* format;
    Py_ssize_t* shape;
    Py_ssize_t* strides;
    Py_ssize_t* suboffsets;
    void* internal;
} Py_buffer;
PyAPI_FUNC(int) PyObject_GetBuffer(PyObject* exporter, Py_buffer* view, int flags);
PyAPI_FUNC(void) PyBuffer_Release(Py_buffer* view);
/* A plain contiguous run of bytes is asked for, with no format, shape or strides. */
#define PyBUF_SIMPLE 0
#endif

/* Below this, releasing the GIL costs more than it gives. */
#define GIL_FREE_SIZE ((Py_ssize_t)64 << 10)

/* Results from this size on have large pages, where the system has them. */
#define LARGE_RESULT_SIZE ((size_t)4 << 20)

/* Runs `statement` without the GIL only when `size` exceeds GIL_FREE_SIZE, 65536 bytes: 65536 runs
   holding it, 65537 without. Both branches run the statement in the caller's scope, so its
   assignments stay visible after. It must touch no Python object. */
#define RUN_WITHOUT_GIL_ABOVE(size, statement)    \
    do {                                          \
        if ((Py_ssize_t)(size) > GIL_FREE_SIZE) { \
            Py_BEGIN_ALLOW_THREADS statement;     \
            Py_END_ALLOW_THREADS                  \
        } else {                                  \
            statement;                            \
        }                                         \
    } while (0)

/* ---- Errors ---------------------------------------------------------- */

static PyObject* CiphoraError;
/* The class of each result code; CiphoraError where none is more precise. */
static PyObject* ErrorClasses[CIPHORA_ERROR_STATE + 1];

/* Raises the exception of the library's `result`; an input or output
 * failure is an OSError too, with the system's error and `filename` (bytes,
 * or null). */
static PyObject* RaiseResult(int result, PyObject* filename) {
    /* Codes outside 1 to CIPHORA_ERROR_STATE fall back to CiphoraError. AddErrorClasses sets every
       entry of ErrorClasses, 0 included, so no looked-up class is null after the module loads. */
    PyObject* class = result > 0 && result <= CIPHORA_ERROR_STATE ? ErrorClasses[result] : CiphoraError;
    PyObject* error;
    PyObject* value;
    /* Only input and output failures take the OSError form, whose errno and strerror come from the
       system's last error. */
    if (result == CIPHORA_ERROR_INPUT || result == CIPHORA_ERROR_OUTPUT) {
        const char* why = NULL;
        /* The system's error number and its text become the arguments of the OSError-derived
           class, as (errno, strerror) or (errno, strerror, filename). */
        const long number = ciphora_system_error(&why);
        PyObject* name = filename != NULL
                             ? PyUnicode_DecodeFSDefaultAndSize(PyBytes_AsString(filename), PyBytes_Size(filename))
                             : NULL;
        /* A path that cannot be decoded leaves the decoding error raised in place of the
           library's. */
        if (filename != NULL && name == NULL) return NULL;
        error = name != NULL ? PyObject_CallFunction(class, "lsO", number, why, name)
                             : PyObject_CallFunction(class, "ls", number, why);
        Py_XDECREF(name);
    } else {
        /* The other classes get the library's text as their single argument. */
        error = PyObject_CallFunction(class, "s", ciphora_error_text(result));
    }
    /* A failing constructor leaves its own exception set. */
    if (error == NULL) return NULL;
    value = PyLong_FromLong(result);
    /* The code and text attributes are set on the instance before raising. If setting one fails,
       that failure stays raised and the instance is dropped. */
    if (value == NULL || PyObject_SetAttrString(error, "code", value) != 0) goto failed;
    Py_DECREF(value);
    value = PyUnicode_FromString(ciphora_error_text(result));
    if (value == NULL || PyObject_SetAttrString(error, "text", value) != 0) goto failed;
    Py_DECREF(value);
    /* PyErr_SetObject takes its own reference to the instance, so ours is released right after. */
    PyErr_SetObject(class, error);
    Py_DECREF(error);
    return NULL;
/* `value` may be null here, hence Py_XDECREF; `error` is always set by this point. */
failed:
    Py_XDECREF(value);
    Py_DECREF(error);
    return NULL;
}

/* One subclass to make. It holds its result code, its dotted name, and a docstring or NULL for the
   library's text. `also` is the built-in exception it also derives from. */
typedef struct {
    int code;
    const char* name;
    const char* doc;
    PyObject** also; /* the built-in class it is too */
} ErrorClass;

static int AddErrorClasses(PyObject* module) {
    /* Each code appears once; codes not listed here raise plain CiphoraError. */
    const ErrorClass classes[] = {
        {CIPHORA_ERROR_ARGUMENT, "ciphora.ArgumentError", "An argument out of range.", &PyExc_ValueError},
        /* What a key or a cipher text must be, the library says. */
        {CIPHORA_ERROR_KEY, "ciphora.InvalidKeyError", NULL, &PyExc_ValueError},
        {CIPHORA_ERROR_NO_CIPHER_TEXT, "ciphora.NoCipherTextError", NULL, &PyExc_ValueError},
        {CIPHORA_ERROR_MEMORY, "ciphora.OutOfMemoryError", "Memory ran out.", &PyExc_MemoryError},
        {CIPHORA_ERROR_INPUT, "ciphora.InputError",
         "An input file that could not be opened or read; errno and strerror say why.", &PyExc_OSError},
        {CIPHORA_ERROR_OUTPUT, "ciphora.OutputError",
         "An output file that could not be written; an old one stays as it was. errno and strerror say why.",
         &PyExc_OSError},
        {CIPHORA_ERROR_STATE, "ciphora.StateError", "A stream, checker or file used after it was finished.",
         &PyExc_ValueError},
    };
    size_t i;
    /* A NULL base makes CiphoraError derive from Exception. */
    CiphoraError = PyErr_NewExceptionWithDoc(
        "ciphora.CiphoraError", "Every error of the library: code is its result code, text its English text.", NULL,
        NULL);
    /* PyModule_AddObject steals the reference only when it succeeds; on success the module owns
       it. */
    if (CiphoraError == NULL || PyModule_AddObject(module, "CiphoraError", CiphoraError) != 0) return -1;
    /* This reference is kept for the static CiphoraError pointer, which RaiseResult and every
       subclass use for as long as the process runs. */
    Py_INCREF(CiphoraError);
    /* Every slot starts at CiphoraError, so code 0 and codes without a listed class still find a
       class. */
    for (i = 0; i <= CIPHORA_ERROR_STATE; ++i) ErrorClasses[i] = CiphoraError;
    for (i = 0; i < sizeof classes / sizeof classes[0]; ++i) {
        /* Deriving from both means, for example, that InvalidKeyError is caught by `except
           ValueError` as well as by `except CiphoraError`. */
        PyObject* bases = PyTuple_Pack(2, CiphoraError, *classes[i].also);
        PyObject* class;
        if (bases == NULL) return -1;
        /* A NULL doc falls back to the library's own text for the code. */
        class = PyErr_NewExceptionWithDoc(
            classes[i].name, classes[i].doc ? classes[i].doc : ciphora_error_text(classes[i].code), bases, NULL);
        Py_DECREF(bases);
        if (class == NULL) return -1;
        /* ErrorClasses keeps its own reference, taken next, because PyModule_AddObject steals the
           one PyErr_NewExceptionWithDoc gave. */
        ErrorClasses[classes[i].code] = class;
        Py_INCREF(class);
        /* The attribute name is the part after the dot: "ciphora.InputError" is added as
           InputError. */
        if (PyModule_AddObject(module, strchr(classes[i].name, '.') + 1, class) != 0) {
            Py_DECREF(class);
            return -1;
        }
    }
    return 0;
}

/* ---- Arguments and results ------------------------------------------- */

/* "O&" converter: the five bytes of a key's values. */
static int KeyFrom(PyObject* object, void* key) {
    char* bytes;
    Py_ssize_t size;
    /* Only an exact bytes object of five bytes is taken. A bytearray, a str, or four or six bytes
       all raise TypeError. */
    if (!PyBytes_Check(object) || PyBytes_AsStringAndSize(object, &bytes, &size) != 0 || size != 5) {
        PyErr_SetString(PyExc_TypeError, "a key is the five bytes of its values");
        return 0;
    }
    /* Exactly five bytes are copied into the key's values; nothing else of the key is set here. */
    memcpy(((ciphora_key*)key)->values, bytes, 5);
    return 1;
}

/* "O&" converter: a bytes path. */
static int PathFrom(PyObject* object, void* path) {
    /* The bytes object is borrowed, not owned. It stays alive only while the argument tuple holds
       it, which lasts for the call. */
    if (!PyBytes_Check(object)) {
        PyErr_SetString(PyExc_TypeError, "a path is bytes");
        return 0;
    }
    *(PyObject**)path = object;
    /* The converter protocol needs 1 on success and 0 with an exception set on failure. */
    return 1;
}

/* A new bytes object of `size` bytes for the library to fill, in *data. */
static PyObject* NewBytes(size_t size, char** data) {
    PyObject* bytes;
    /* A size above PY_SSIZE_T_MAX cannot be a bytes length, so it raises MemoryError like any
       allocation that fails. */
    if (size > (size_t)PY_SSIZE_T_MAX) return PyErr_NoMemory();
    /* NULL contents leave the bytes unfilled for the library to write. */
    bytes = PyBytes_FromStringAndSize(NULL, (Py_ssize_t)size);
    if (bytes == NULL) return NULL;
    *data = PyBytes_AsString(bytes);
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    /* Every page of a result is written at once: large pages take far
     * fewer faults. */
    if (size >= LARGE_RESULT_SIZE) {
        /* The large page is 2 MiB. `start` rounds the data's address up to it and `end` rounds its
           end down, so only whole pages inside the buffer are advised. For example, 5 MiB at
           address 0x1000 gives start 2 MiB and end 4 MiB. */
        const size_t page = (size_t)2 << 20;
        const size_t start = ((size_t)*data + page - 1) & ~(page - 1);
        const size_t end = ((size_t)*data + size) & ~(page - 1);
        /* The advice is a hint whose result is ignored. When the buffer spans no whole large page,
           nothing is advised. */
        if (end > start) (void)madvise((void*)start, end - start, MADV_HUGEPAGE);
    }
#endif
    /* The caller owns the new reference and must shrink or drop it. */
    return bytes;
}

/* `bytes` cut to its first `size` bytes. In place when little of it goes
 * unused, since the limited API has no resize for bytes: the object is new
 * and nobody else holds it. */
static PyObject* Shrunk(PyObject* bytes, size_t size) {
    /* Shrunk takes over the caller's reference to `bytes` and returns the one to use instead. */
    const Py_ssize_t length = PyBytes_Size(bytes);
    PyObject* copy;
    if ((Py_ssize_t)size == length) return bytes;
    /* At least three quarters must stay for an in-place cut. Of 1000 bytes, keeping 750 to 999
       cuts in place; keeping 749 or fewer copies. Size 0 always copies. */
    if (size > 0 && (Py_ssize_t)size >= length - length / 4) {
        /* This is only sound because the object is unshared and was never hashed, as the comment
           above relies on. */
        Py_SET_SIZE((PyVarObject*)bytes, (Py_ssize_t)size);
        /* The NUL every bytes object carries after its data moves to the new end. */
        PyBytes_AsString(bytes)[size] = '\0';
        return bytes;
    }
    /* A failed copy returns NULL with its error set; the original is released either way. */
    copy = PyBytes_FromStringAndSize(PyBytes_AsString(bytes), (Py_ssize_t)size);
    Py_DECREF(bytes);
    return copy;
}

/* ---- One call ---------------------------------------------------------- */

static PyObject* ParseKey(PyObject* module, PyObject* args) {
    const char* text;
    Py_ssize_t size;
    ciphora_key key;
    int result;
    (void)module;
    /* "s#" takes a str, encoded to UTF-8, and gives its length too, so the NUL test can compare
       the two. */
    if (!PyArg_ParseTuple(args, "s#:parse_key", &text, &size)) return NULL;
    /* A NUL would end the text early. */
    result = strlen(text) == (size_t)size ? ciphora_key_parse(text, &key) : CIPHORA_ERROR_KEY;
    /* A key that does not parse, or one holding a NUL, raises InvalidKeyError through its code. */
    if (result != CIPHORA_OK) return RaiseResult(result, NULL);
    /* The five bytes returned are what KeyFrom takes back. */
    return PyBytes_FromStringAndSize((const char*)key.values, 5);
}

static PyObject* NewKey(PyObject* module, PyObject* unused) {
    ciphora_key key;
    int result;
    (void)module;
    (void)unused;
    /* The library fills the key itself; a failure raises its class, most likely InvalidKeyError or
       OutOfMemoryError by code. */
    result = ciphora_key_new(&key);
    if (result != CIPHORA_OK) return RaiseResult(result, NULL);
    return PyBytes_FromStringAndSize((const char*)key.values, 5);
}

static PyObject* ReadKeyFile(PyObject* module, PyObject* args) {
    PyObject* path;
    ciphora_key key;
    int result;
    (void)module;
    /* The path must be bytes; the package gives it encoded. */
    if (!PyArg_ParseTuple(args, "O&:read_key_file", PathFrom, &path)) return NULL;
    /* Reading the file waits on the file system, so no other thread is held back meanwhile,
       whatever the size. */
    Py_BEGIN_ALLOW_THREADS;
    result = ciphora_key_read_file(PyBytes_AsString(path), &key);
    Py_END_ALLOW_THREADS;
    /* Errors name the path, decoded with the file system encoding. */
    if (result != CIPHORA_OK) return RaiseResult(result, path);
    return PyBytes_FromStringAndSize((const char*)key.values, 5);
}

static PyObject* WriteKeyFile(PyObject* module, PyObject* args) {
    PyObject* path;
    ciphora_key key;
    int result;
    (void)module;
    /* Path first, then key; both converters run before any file is touched. */
    if (!PyArg_ParseTuple(args, "O&O&:write_key_file", PathFrom, &path, KeyFrom, &key)) return NULL;
    Py_BEGIN_ALLOW_THREADS;
    result = ciphora_key_write_file(PyBytes_AsString(path), &key);
    Py_END_ALLOW_THREADS;
    if (result != CIPHORA_OK) return RaiseResult(result, path);
    Py_RETURN_NONE;
}

static PyObject* Encipher(PyObject* module, PyObject* args) {
    ciphora_key key;
    PyObject* object;
    Py_buffer plain;
    PyObject* cipher;
    char* out = NULL;
    size_t size, written = 0;
    int result = CIPHORA_OK;
    (void)module;
    if (!PyArg_ParseTuple(args, "O&O:encipher", KeyFrom, &key, &object)) return NULL;
    /* The buffer export is held until PyBuffer_Release, so `plain.buf` stays put while the GIL is
       released. */
    if (PyObject_GetBuffer(object, &plain, PyBUF_SIMPLE) != 0) return NULL;
    /* The enciphered size follows from the plain length alone, so the result is made exactly that
       long and needs no shrinking. */
    size = ciphora_enciphered_size((uint64_t)plain.len);
    /* If this allocation fails, `result` stays CIPHORA_OK and `cipher` stays NULL. The return then
       gives NULL with NewBytes's error set. */
    cipher = NewBytes(size, &out);
    if (cipher != NULL) {
        RUN_WITHOUT_GIL_ABOVE(plain.len,
                              result = ciphora_encipher(&key, plain.buf, (size_t)plain.len, out, size, &written));
        /* A failed encipher drops the partly written result before raising. */
        if (result != CIPHORA_OK) Py_CLEAR(cipher);
    }
    /* The input is released only after the library is done with it, on every path. */
    PyBuffer_Release(&plain);
    return result == CIPHORA_OK ? cipher : RaiseResult(result, NULL);
}

static PyObject* Decipher(PyObject* module, PyObject* args) {
    ciphora_key key;
    PyObject* object;
    Py_buffer cipher;
    PyObject* plain;
    char* out = NULL;
    size_t bound, written = 0;
    int result = CIPHORA_OK;
    (void)module;
    if (!PyArg_ParseTuple(args, "O&O:decipher", KeyFrom, &key, &object)) return NULL;
    if (PyObject_GetBuffer(object, &cipher, PyBUF_SIMPLE) != 0) return NULL;
    /* Only a bound on the plain length is known before deciphering. The result is allocated at
       that bound and later cut to `written` by Shrunk. */
    bound = ciphora_deciphered_bound((size_t)cipher.len);
    plain = NewBytes(bound, &out);
    if (plain != NULL) {
        RUN_WITHOUT_GIL_ABOVE(
            cipher.len, result = ciphora_decipher(&key, cipher.buf, (size_t)cipher.len, out, bound, &written, NULL));
        /* On failure the result is dropped; the library's code is raised after the buffer is
           released. */
        if (result != CIPHORA_OK) Py_CLEAR(plain);
    }
    PyBuffer_Release(&cipher);
    /* Shrunk takes over `plain`, so no separate release is needed. */
    return result == CIPHORA_OK ? Shrunk(plain, written) : RaiseResult(result, NULL);
}

static PyObject* CheckResult(const ciphora_check_result* result) {
    /* This builds a 7-tuple of sound, encoding, line, column, codes, reduced and deviation text,
       the order CheckResultFrom parses back. K wants unsigned long long, hence the casts. */
    return Py_BuildValue("(iiKKKKs)", result->sound, result->encoding, (unsigned long long)result->line,
                         (unsigned long long)result->column, (unsigned long long)result->codes,
                         (unsigned long long)result->reduced, result->deviation);
}

static PyObject* Check(PyObject* module, PyObject* object) {
    Py_buffer text;
    ciphora_check_result checked;
    int result = CIPHORA_OK;
    (void)module;
    if (PyObject_GetBuffer(object, &text, PyBUF_SIMPLE) != 0) return NULL;
    /* Checking reads the text only, so a large one runs without the GIL. */
    RUN_WITHOUT_GIL_ABOVE(text.len, result = ciphora_check(text.buf, (size_t)text.len, &checked));
    PyBuffer_Release(&text);
    /* `checked` is read only when the check succeeded. */
    return result == CIPHORA_OK ? CheckResult(&checked) : RaiseResult(result, NULL);
}

static PyObject* ThroughFiles(PyObject* args, int direction) {
    ciphora_key key;
    PyObject* input;
    PyObject* output;
    uint64_t reduced = 0;
    int result;
    /* The format carries no function name, so a bad argument's message names none. */
    if (!PyArg_ParseTuple(args, "O&O&O&", KeyFrom, &key, PathFrom, &input, PathFrom, &output)) return NULL;
    /* Both file conversions run wholly without the GIL, whatever the file size. */
    Py_BEGIN_ALLOW_THREADS;
    /* Only deciphering fills `reduced`; enciphering returns the 0 it started at. */
    result = direction == CIPHORA_ENCIPHER
                 ? ciphora_encipher_file(&key, PyBytes_AsString(input), PyBytes_AsString(output))
                 : ciphora_decipher_file(&key, PyBytes_AsString(input), PyBytes_AsString(output), &reduced);
    Py_END_ALLOW_THREADS;
    /* An input failure names the input path. Every other failure, argument and memory errors
       included, is given the output path; only input and output failures use it. */
    if (result != CIPHORA_OK) return RaiseResult(result, result == CIPHORA_ERROR_INPUT ? input : output);
    /* This is the number of codes above 255 when deciphering; decipher_file returns it as is. */
    return PyLong_FromUnsignedLongLong(reduced);
}

static PyObject* EncipherFile(PyObject* module, PyObject* args) {
    /* The count ThroughFiles gives is 0 for enciphering and is dropped for None. */
    PyObject* done = ThroughFiles(args, CIPHORA_ENCIPHER);
    (void)module;
    if (done == NULL) return NULL;
    Py_DECREF(done);
    Py_RETURN_NONE;
}

static PyObject* DecipherFile(PyObject* module, PyObject* args) {
    (void)module;
    return ThroughFiles(args, CIPHORA_DECIPHER);
}

static PyObject* EncodingName(PyObject* module, PyObject* args) {
    int encoding;
    (void)module;
    /* The int goes to the library unchecked here. */
    if (!PyArg_ParseTuple(args, "i:encoding_name", &encoding)) return NULL;
    return PyUnicode_FromString(ciphora_encoding_name(encoding));
}

static PyObject* LibraryVersion(PyObject* module, PyObject* unused) {
    (void)module;
    (void)unused;
    return PyUnicode_FromString(ciphora_version());
}

static PyObject* KernelPath(PyObject* module, PyObject* unused) {
    (void)module;
    (void)unused;
    return PyUnicode_FromString(ciphora_kernel_path());
}

static PyObject* JudgeText(PyObject* module, PyObject* args) {
    ciphora_key key;
    PyObject* object;
    Py_buffer plain;
    ciphora_text_verdict verdict;
    int result;
    (void)module;
    /* The key comes first, then any bytes-like plain text. */
    if (!PyArg_ParseTuple(args, "O&O:judge_text", KeyFrom, &key, &object)) return NULL;
    if (PyObject_GetBuffer(object, &plain, PyBUF_SIMPLE) != 0) return NULL;
    /* The library judges 64 KiB at most, too little to be worth the GIL. */
    result = ciphora_judge_text(&key, plain.buf, (size_t)plain.len, &verdict);
    PyBuffer_Release(&plain);
    if (result != CIPHORA_OK) return RaiseResult(result, NULL);
    /* The result is a pair: a bool, and how far the first key group looks off or 0. */
    return Py_BuildValue("(Oi)", verdict.looks_like_text ? Py_True : Py_False, verdict.first_group_off_by);
}

/* ---- The program's words --------------------------------------------- */

/* "O&" converter: a count, an int from 0 up that fits 64 bits. */
static int CountFrom(PyObject* object, void* count) {
    unsigned long long value;
    /* Only ints are counts, so a float such as 3.0 raises TypeError rather than being cut. bool
       passes, being an int. */
    if (!PyLong_Check(object)) {
        PyErr_SetString(PyExc_TypeError, "a count is an int");
        return 0;
    }
    /* A negative value, or one above 2^64 - 1, raises OverflowError. The -1 test below tells such
       a failure from the real value 2^64 - 1. */
    value = PyLong_AsUnsignedLongLong(object);
    if (value == (unsigned long long)-1 && PyErr_Occurred()) return 0;
    *(uint64_t*)count = (uint64_t)value;
    return 1;
}

/* "O&" converter: a truth, as bool() has it. */
static int FlagFrom(PyObject* object, void* flag) {
    /* Any object works, as with bool(); only a failing __bool__ or __len__ makes this fail. */
    const int truth = PyObject_IsTrue(object);
    /* The converter returns 0 with that failure's error set. */
    if (truth < 0) return 0;
    *(int*)flag = truth;
    return 1;
}

/* "O&" converter: a judgement given as JudgementTuple gives it. */
static int JudgementFrom(PyObject* object, void* judgement) {
    ciphora_judgement* into = (ciphora_judgement*)judgement;
    /* Only a real tuple is taken, not a list. */
    if (!PyTuple_Check(object)) {
        PyErr_SetString(PyExc_TypeError, "a judgement is a tuple");
        return 0;
    }
    /* Zeroing first leaves any field the format does not set at 0. */
    memset(into, 0, sizeof *into);
    /* There are nine items, in JudgementTuple's order. A tuple of any other length raises
       TypeError from PyArg_ParseTuple. */
    return PyArg_ParseTuple(object, "O&iO&O&O&O&O&O&i:judgement", FlagFrom, &into->looks_like_text,
                            &into->first_group_off_by, FlagFrom, &into->binary_data, FlagFrom, &into->sure, FlagFrom,
                            &into->taken, CountFrom, &into->length, CountFrom, &into->reduced_codes, CountFrom,
                            &into->first_reduced, &into->unfinished_digits);
}

/* "O&" converter: a check's result given as CheckResult gives it. */
static int CheckResultFrom(PyObject* object, void* result) {
    ciphora_check_result* into = (ciphora_check_result*)result;
    const char* deviation;
    if (!PyTuple_Check(object)) {
        PyErr_SetString(PyExc_TypeError, "a check result is a tuple");
        return 0;
    }
    memset(into, 0, sizeof *into);
    /* The deviation is borrowed as UTF-8 from the tuple's str; a str with a NUL inside raises
       ValueError. */
    if (!PyArg_ParseTuple(object, "O&iO&O&O&O&s:check result", FlagFrom, &into->sound, &into->encoding, CountFrom,
                          &into->line, CountFrom, &into->column, CountFrom, &into->codes, CountFrom, &into->reduced,
                          &deviation))
        return 0;
    /* A text of sizeof into->deviation bytes or more would leave no room for the NUL that strcpy
       copies, so it is refused; length counts UTF-8 bytes, not characters. */
    if (strlen(deviation) >= sizeof into->deviation) {
        PyErr_SetString(PyExc_ValueError, "a deviation is shorter than 96 bytes");
        return 0;
    }
    /* The length test above keeps this copy within the field. */
    strcpy(into->deviation, deviation);
    return 1;
}

/* What words to ask for: a check's report when result is not null (with
 * what the text deciphers to when judgement is not null either), else the
 * warnings on judgement. */
typedef struct {
    /* When `result` is null, `judgement` must not be, since GiveWords then asks for its warnings
       alone. */
    const ciphora_check_result* result;
    const ciphora_judgement* judgement;
} WordsAsked;

static int GiveWords(const WordsAsked* asked, char* out, size_t capacity, size_t* needed) {
    /* On CIPHORA_ERROR_CAPACITY the library sets *needed to the room its words take, which is what
       Words retries with. */
    return asked->result != NULL ? ciphora_check_report(asked->result, asked->judgement, out, capacity, needed)
                                 : ciphora_judgement_warnings(asked->judgement, out, capacity, needed);
}

/* The words asked for, as a str. */
static PyObject* Words(const WordsAsked* asked) {
    /* Most reports fit these 256 bytes on the stack, sparing an allocation. */
    char small[256];
    char* out = small;
    size_t needed = 0;
    PyObject* words;
    /* The first try writes into `small`; only a capacity error leads to the heap. */
    int result = GiveWords(asked, small, sizeof small, &needed);
    if (result == CIPHORA_ERROR_CAPACITY) {
        /* PyMem_Malloc needs the GIL, which is held throughout here. */
        out = PyMem_Malloc(needed);
        if (out == NULL) return PyErr_NoMemory();
        /* The second call gets exactly `needed` bytes. Any failure of it, a further capacity error
           included, is raised by its code. */
        result = GiveWords(asked, out, needed, &needed);
    }
    /* The words are decoded as UTF-8 up to their NUL. */
    words = result == CIPHORA_OK ? PyUnicode_FromString(out) : RaiseResult(result, NULL);
    /* The heap buffer is freed on every path; `small` never is. */
    if (out != small) PyMem_Free(out);
    return words;
}

static PyObject* JudgementWarnings(PyObject* module, PyObject* args) {
    ciphora_judgement judgement;
    /* `asked` points at `judgement` before the converter fills it; Words reads it only after
       parsing succeeded. */
    WordsAsked asked = {NULL, &judgement};
    (void)module;
    if (!PyArg_ParseTuple(args, "O&:judgement_warnings", JudgementFrom, &judgement)) return NULL;
    return Words(&asked);
}

static PyObject* CheckReport(PyObject* module, PyObject* args) {
    ciphora_check_result checked;
    ciphora_judgement judgement;
    PyObject* judged;
    /* A judgement is added only when the second argument is not None, so None asks for the check's
       report alone. */
    WordsAsked asked = {&checked, NULL};
    (void)module;
    if (!PyArg_ParseTuple(args, "O&O:check_report", CheckResultFrom, &checked, &judged)) return NULL;
    if (judged != Py_None) {
        /* The converter is called by hand since None must be let through; its TypeError rules are
           those of judgement_warnings. */
        if (!JudgementFrom(judged, &judgement)) return NULL;
        asked.judgement = &judgement;
    }
    return Words(&asked);
}

/* ---- Objects that hold a lock ---------------------------------------- */

/* Takes `lock`, waiting for it without the GIL. */
static void Take(PyThread_type_lock lock) {
    /* The uncontended case takes the lock without dropping the GIL. */
    if (PyThread_acquire_lock(lock, NOWAIT_LOCK)) return;
    /* Waiting with the GIL held could deadlock. A holder in StreamFeed, for example, needs the GIL
       back after a large feed, and again to build its result. */
    Py_BEGIN_ALLOW_THREADS;
    PyThread_acquire_lock(lock, WAIT_LOCK);
    Py_END_ALLOW_THREADS;
}

static void FreeObject(PyObject* self) {
    PyTypeObject* type = Py_TYPE(self);
    /* The limited API reaches tp_free only through PyType_GetSlot. */
    freefunc free = (freefunc)PyType_GetSlot(type, Py_tp_free);
    free(self);
    /* Each instance of a heap type holds a reference to its type, released once the memory is
       gone. */
    Py_DECREF(type);
}

/* ---- Streams ----------------------------------------------------------- */

typedef struct {
    /* ob_base comes first, so a StreamObject* can be cast to and from a PyObject*, as every method
       here does. */
    PyObject ob_base;
    ciphora_stream* stream;
    /* This lock serializes every call on one stream, since calls may run without the GIL. */
    PyThread_type_lock lock;
} StreamObject;

static PyObject* StreamNew(PyTypeObject* type, PyObject* args, PyObject* keywords) {
    ciphora_key key;
    int direction, result;
    StreamObject* self;
    /* The direction is passed as a plain int: 0 enciphers and 1 deciphers, per the module
       constants. */
    if (!PyArg_ParseTuple(args, "O&i:Stream", KeyFrom, &key, &direction)) return NULL;
    /* tp_new receives keywords as a dict, so they are refused here by hand. */
    if (keywords != NULL && PyObject_Length(keywords) > 0) {
        PyErr_SetString(PyExc_TypeError, "Stream takes no keyword arguments");
        return NULL;
    }
    /* The default tp_alloc zero-fills the object, so `stream` and `lock` start NULL. StreamDealloc
       relies on this when a later step fails. */
    self = (StreamObject*)((allocfunc)PyType_GetSlot(type, Py_tp_alloc))(type, 0);
    if (self == NULL) return NULL;
    self->lock = PyThread_allocate_lock();
    if (self->lock == NULL) {
        /* Releasing the half-built object runs StreamDealloc, where the NULL lock is skipped. */
        Py_DECREF(self);
        return PyErr_NoMemory();
    }
    /* The stream is created holding the GIL; creation is not sized by any input. */
    result = ciphora_stream_create(&key, direction, &self->stream);
    if (result != CIPHORA_OK) {
        Py_DECREF(self);
        return RaiseResult(result, NULL);
    }
    return (PyObject*)self;
}

static void StreamDealloc(PyObject* object) {
    StreamObject* self = (StreamObject*)object;
    ciphora_stream_free(self->stream);
    if (self->lock != NULL) PyThread_free_lock(self->lock);
    FreeObject(object);
}

static PyObject* StreamFeed(PyObject* object, PyObject* data) {
    StreamObject* self = (StreamObject*)object;
    Py_buffer input;
    PyObject* output;
    char* out = NULL;
    size_t bound, written = 0;
    int result = CIPHORA_OK;
    /* The buffer is taken before the lock, so a bad argument raises without touching the stream. */
    if (PyObject_GetBuffer(data, &input, PyBUF_SIMPLE) != 0) return NULL;
    /* The bound and the feed are asked of the same stream state. Holding the lock across both
       keeps another thread from feeding in between. */
    Take(self->lock);
    /* The bound depends on the stream and on the input length, so the output is allocated at it
       and cut afterwards. */
    bound = ciphora_stream_feed_bound(self->stream, (size_t)input.len);
    output = NewBytes(bound, &out);
    if (output != NULL) {
        /* The stream may be held without the GIL; the lock, not the GIL, keeps other calls off it. */
        RUN_WITHOUT_GIL_ABOVE(
            input.len, result = ciphora_stream_feed(self->stream, input.buf, (size_t)input.len, out, bound, &written));
        /* A failed feed drops its partial output before the lock is released. */
        if (result != CIPHORA_OK) Py_CLEAR(output);
    }
    /* The lock is released before the result is built, so shrinking does not hold up other
       threads. */
    PyThread_release_lock(self->lock);
    PyBuffer_Release(&input);
    /* This is cut to what the feed wrote, possibly nothing. */
    return result == CIPHORA_OK ? Shrunk(output, written) : RaiseResult(result, NULL);
}

static PyObject* StreamFinish(PyObject* object, PyObject* unused) {
    StreamObject* self = (StreamObject*)object;
    /* Finishing writes into two bytes on the stack. */
    char ending[2];
    size_t written = 0;
    int result;
    (void)unused;
    Take(self->lock);
    /* The last argument is NULL, so nothing beyond the ending's bytes is asked of the finish. */
    result = ciphora_stream_finish(self->stream, ending, sizeof ending, &written, NULL);
    PyThread_release_lock(self->lock);
    if (result != CIPHORA_OK) return RaiseResult(result, NULL);
    /* The ending is returned as bytes of exactly the length written, possibly empty. */
    return PyBytes_FromStringAndSize(ending, (Py_ssize_t)written);
}

static PyObject* StreamNotes(PyObject* object, PyObject* unused) {
    StreamObject* self = (StreamObject*)object;
    ciphora_decipher_notes notes;
    (void)unused;
    /* Notes read the stream's state, so they take the same lock as feeding. */
    Take(self->lock);
    (void)ciphora_stream_notes(self->stream, &notes);
    PyThread_release_lock(self->lock);
    /* The result is a 4-tuple of reduced codes, index of the first, unfinished digits and
       encoding. */
    return Py_BuildValue("(KKii)", (unsigned long long)notes.reduced_codes, (unsigned long long)notes.first_reduced,
                         notes.unfinished_digits, notes.encoding);
}

static PyObject* StreamVerdict(PyObject* object, PyObject* unused) {
    StreamObject* self = (StreamObject*)object;
    ciphora_text_verdict verdict;
    (void)unused;
    Take(self->lock);
    (void)ciphora_stream_verdict(self->stream, &verdict);
    PyThread_release_lock(self->lock);
    /* The verdict is given as a pair, like judge_text's result. */
    return Py_BuildValue("(Oi)", verdict.looks_like_text ? Py_True : Py_False, verdict.first_group_off_by);
}

/* A judgement as the package's Judgement takes it: (looks like text, how far
 * the first key group looks off or 0, binary data, sure, taken, length,
 * reduced codes, index of the first or 0, unfinished digits). */
static PyObject* JudgementTuple(const ciphora_judgement* judgement) {
    /* The order is the one JudgementFrom parses back, so a tuple from judgement() goes unchanged
       to judgement_warnings or check_report. */
    return Py_BuildValue("(OiOOOKKKi)", judgement->looks_like_text ? Py_True : Py_False, judgement->first_group_off_by,
                         judgement->binary_data ? Py_True : Py_False, judgement->sure ? Py_True : Py_False,
                         judgement->taken ? Py_True : Py_False, (unsigned long long)judgement->length,
                         (unsigned long long)judgement->reduced_codes, (unsigned long long)judgement->first_reduced,
                         judgement->unfinished_digits);
}

static PyObject* StreamJudgement(PyObject* object, PyObject* unused) {
    StreamObject* self = (StreamObject*)object;
    ciphora_judgement judgement;
    int result;
    (void)unused;
    Take(self->lock);
    /* Unlike notes and verdict, a judgement's failure is raised through its code. */
    result = ciphora_stream_judgement(self->stream, &judgement);
    PyThread_release_lock(self->lock);
    if (result != CIPHORA_OK) return RaiseResult(result, NULL);
    return JudgementTuple(&judgement);
}

/* METH_O hands the argument itself to feed, and METH_NOARGS passes NULL as the second parameter. */
static PyMethodDef StreamMethods[] = {
    {"feed", StreamFeed, METH_O, "feed(data) -> bytes: what the next piece gives."},
    {"finish", StreamFinish, METH_NOARGS, "finish() -> bytes: what the end of the text gives."},
    {"notes", StreamNotes, METH_NOARGS,
     "notes() -> (reduced codes, index of the first, unfinished digits, encoding): what deciphering noticed."},
    {"verdict", StreamVerdict, METH_NOARGS,
     "verdict() -> (looks like text, how far the first key group looks off or 0): what deciphering gave."},
    {"judgement", StreamJudgement, METH_NOARGS,
     "judgement() -> (looks like text, first group off by or 0, binary data, sure, taken, length, reduced codes, "
     "first reduced or 0, unfinished digits): what the program weighs before it takes a decipherment."},
    {NULL, NULL, 0, NULL},
};

/* There is no tp_init slot, so all arguments reach StreamNew alone. */
static PyType_Slot StreamSlots[] = {
    {Py_tp_doc, "Stream(key, direction): libciphora's stream, 0 enciphering, 1 deciphering."},
    {Py_tp_new, StreamNew},
    {Py_tp_dealloc, StreamDealloc},
    {Py_tp_methods, StreamMethods},
    {0, NULL},
};

/* A heap type is made from this spec in AddType, which is why FreeObject drops a reference to the
   type. */
static PyType_Spec StreamSpec = {"ciphora._ciphora.Stream", sizeof(StreamObject), 0, Py_TPFLAGS_DEFAULT, StreamSlots};

/* ---- Checkers ---------------------------------------------------------- */

typedef struct {
    PyObject ob_base;
    /* The checker is NULL until ciphora_checker_create succeeds, thanks to the zero-filling
       allocation. */
    ciphora_checker* checker;
    PyThread_type_lock lock;
} CheckerObject;

static PyObject* CheckerNew(PyTypeObject* type, PyObject* args, PyObject* keywords) {
    CheckerObject* self;
    int result;
    /* The positional tuple must be empty and any keyword dict empty too. */
    if (PyObject_Length(args) > 0 || (keywords != NULL && PyObject_Length(keywords) > 0)) {
        PyErr_SetString(PyExc_TypeError, "Checker takes no arguments");
        return NULL;
    }
    /* As with streams, a zero-filled object lets CheckerDealloc skip a lock that was never made. */
    self = (CheckerObject*)((allocfunc)PyType_GetSlot(type, Py_tp_alloc))(type, 0);
    if (self == NULL) return NULL;
    self->lock = PyThread_allocate_lock();
    if (self->lock == NULL) {
        Py_DECREF(self);
        return PyErr_NoMemory();
    }
    result = ciphora_checker_create(&self->checker);
    if (result != CIPHORA_OK) {
        Py_DECREF(self);
        return RaiseResult(result, NULL);
    }
    return (PyObject*)self;
}

static void CheckerDealloc(PyObject* object) {
    CheckerObject* self = (CheckerObject*)object;
    ciphora_checker_free(self->checker);
    if (self->lock != NULL) PyThread_free_lock(self->lock);
    FreeObject(object);
}

static PyObject* CheckerFeed(PyObject* object, PyObject* data) {
    CheckerObject* self = (CheckerObject*)object;
    Py_buffer text;
    int result = CIPHORA_OK;
    if (PyObject_GetBuffer(data, &text, PyBUF_SIMPLE) != 0) return NULL;
    Take(self->lock);
    /* Pieces may come in any sizes. Each is fed under the lock, so two threads cannot interleave
       the halves of one text's pieces within a call. */
    RUN_WITHOUT_GIL_ABOVE(text.len, result = ciphora_checker_feed(self->checker, text.buf, (size_t)text.len));
    PyThread_release_lock(self->lock);
    PyBuffer_Release(&text);
    if (result != CIPHORA_OK) return RaiseResult(result, NULL);
    Py_RETURN_NONE;
}

static PyObject* CheckerFinish(PyObject* object, PyObject* unused) {
    CheckerObject* self = (CheckerObject*)object;
    ciphora_check_result checked;
    int result;
    (void)unused;
    Take(self->lock);
    /* The result is for every piece fed before; it holds the lock like feeding does. */
    result = ciphora_checker_finish(self->checker, &checked);
    PyThread_release_lock(self->lock);
    /* It has the same 7-tuple as check(), so check_report takes either. */
    return result == CIPHORA_OK ? CheckResult(&checked) : RaiseResult(result, NULL);
}

/* A checker takes pieces through feed and gives its result through finish. */
static PyMethodDef CheckerMethods[] = {
    {"feed", CheckerFeed, METH_O, "feed(data): the next piece of the text."},
    {"finish", CheckerFinish, METH_NOARGS,
     "finish() -> (sound, encoding, line, column, codes, reduced, deviation): the result for the whole text."},
    {NULL, NULL, 0, NULL},
};

/* There is no tp_init, so CheckerNew does all the setup. */
static PyType_Slot CheckerSlots[] = {
    {Py_tp_doc, "Checker(): libciphora's checker of cipher text."},
    {Py_tp_new, CheckerNew},
    {Py_tp_dealloc, CheckerDealloc},
    {Py_tp_methods, CheckerMethods},
    {0, NULL},
};

/* A heap type built by AddType, like Stream. */
static PyType_Spec CheckerSpec = {"ciphora._ciphora.Checker", sizeof(CheckerObject), 0, Py_TPFLAGS_DEFAULT,
                                  CheckerSlots};

/* ---- Outputs ----------------------------------------------------------- */

typedef struct {
    PyObject ob_base;
    ciphora_output* output;
    /* The path is kept so that every later error names it. */
    PyObject* path;
    /* This lock serializes write, commit and discard, which all run without the GIL. */
    PyThread_type_lock lock;
} OutputObject;

static PyObject* OutputNew(PyTypeObject* type, PyObject* args, PyObject* keywords) {
    PyObject* path;
    int permissionBits, result;
    OutputObject* self;
    /* The permission bits are a plain int, handed to the library as given. */
    if (!PyArg_ParseTuple(args, "O&i:Output", PathFrom, &path, &permissionBits)) return NULL;
    if (keywords != NULL && PyObject_Length(keywords) > 0) {
        PyErr_SetString(PyExc_TypeError, "Output takes no keyword arguments");
        return NULL;
    }
    self = (OutputObject*)((allocfunc)PyType_GetSlot(type, Py_tp_alloc))(type, 0);
    if (self == NULL) return NULL;
    /* `path` is held before anything can fail, so OutputDealloc's Py_XDECREF balances it on every
       path. */
    Py_INCREF(path);
    self->path = path;
    self->lock = PyThread_allocate_lock();
    if (self->lock == NULL) {
        Py_DECREF(self);
        return PyErr_NoMemory();
    }
    /* Opening the output waits on the file system, so it runs without the GIL. */
    Py_BEGIN_ALLOW_THREADS;
    result = ciphora_output_open(PyBytes_AsString(path), permissionBits, &self->output);
    Py_END_ALLOW_THREADS;
    if (result != CIPHORA_OK) {
        /* The error is raised while `self`, and with it `path`, is still alive; only then is the
           half-made object released. */
        RaiseResult(result, path);
        Py_DECREF(self);
        return NULL;
    }
    return (PyObject*)self;
}

static void OutputDealloc(PyObject* object) {
    OutputObject* self = (OutputObject*)object;
    /* Freeing releases whatever output is still held; after discard that is NULL. */
    ciphora_output_free(self->output);
    /* Py_XDECREF is needed because a failed tp_alloc never reaches this, but a zero-filled object
       might. */
    Py_XDECREF(self->path);
    if (self->lock != NULL) PyThread_free_lock(self->lock);
    FreeObject(object);
}

static PyObject* OutputWrite(PyObject* object, PyObject* data) {
    OutputObject* self = (OutputObject*)object;
    Py_buffer bytes;
    int result;
    if (PyObject_GetBuffer(data, &bytes, PyBUF_SIMPLE) != 0) return NULL;
    /* The lock is held across the GIL-free write, so writes from two threads never interleave
       within a call. */
    Take(self->lock);
    /* A pipe may keep a writer waiting, whatever the size. */
    Py_BEGIN_ALLOW_THREADS;
    /* The write is passed to the library whole; its result code tells whether all of it went. */
    result = ciphora_output_write(self->output, bytes.buf, (size_t)bytes.len);
    Py_END_ALLOW_THREADS;
    PyThread_release_lock(self->lock);
    PyBuffer_Release(&bytes);
    /* A failed write names the output's path. */
    if (result != CIPHORA_OK) return RaiseResult(result, self->path);
    Py_RETURN_NONE;
}

static PyObject* OutputCommit(PyObject* object, PyObject* unused) {
    OutputObject* self = (OutputObject*)object;
    int result;
    (void)unused;
    /* Commit waits for any write in progress before placing the file. */
    Take(self->lock);
    /* Committing may wait on the file system, so it runs without the GIL. */
    Py_BEGIN_ALLOW_THREADS;
    result = ciphora_output_commit(self->output);
    Py_END_ALLOW_THREADS;
    PyThread_release_lock(self->lock);
    /* On failure, OutputError's doc says an old target stays as it was. */
    if (result != CIPHORA_OK) return RaiseResult(result, self->path);
    Py_RETURN_NONE;
}

static PyObject* OutputDiscard(PyObject* object, PyObject* unused) {
    OutputObject* self = (OutputObject*)object;
    ciphora_output* output;
    (void)unused;
    /* Taking the lock waits for any write or commit still running. */
    Take(self->lock);
    output = self->output;
    /* Swapping the pointer for NULL under the lock hands the output to this call alone. */
    self->output = NULL;
    PyThread_release_lock(self->lock);
    /* Freeing waits on the file system, so it runs without the GIL and outside the lock. */
    Py_BEGIN_ALLOW_THREADS;
    ciphora_output_free(output);
    Py_END_ALLOW_THREADS;
    Py_RETURN_NONE;
}

static PyObject* OutputReplaces(PyObject* object, PyObject* unused) {
    (void)unused;
    /* Any nonzero answer becomes True. */
    return PyBool_FromLong(ciphora_output_replaces(((OutputObject*)object)->output));
}

/* write, commit and discard take the lock; replaces only reads the output. */
static PyMethodDef OutputMethods[] = {
    {"write", OutputWrite, METH_O, "write(data): the next bytes."},
    {"commit", OutputCommit, METH_NOARGS, "commit(): the file takes the target's place."},
    {"discard", OutputDiscard, METH_NOARGS, "discard(): drops what was written, unless committed; the end."},
    {"replaces", OutputReplaces, METH_NOARGS,
     "replaces() -> bool: whether the target is replaced whole, rather than written in place."},
    {NULL, NULL, 0, NULL},
};

/* There is no tp_init, so OutputNew opens the file at construction. */
static PyType_Slot OutputSlots[] = {
    {Py_tp_doc, "Output(path, permission_bits): libciphora's output file, written atomically."},
    {Py_tp_new, OutputNew},
    {Py_tp_dealloc, OutputDealloc},
    {Py_tp_methods, OutputMethods},
    {0, NULL},
};

/* A heap type built by AddType, like the other two. */
static PyType_Spec OutputSpec = {"ciphora._ciphora.Output", sizeof(OutputObject), 0, Py_TPFLAGS_DEFAULT, OutputSlots};

/* ---- The module -------------------------------------------------------- */

static PyMethodDef ModuleFunctions[] = {
    {"parse_key", ParseKey, METH_VARARGS, "parse_key(text) -> bytes: the five values of a key."},
    {"new_key", NewKey, METH_NOARGS,
     "new_key() -> bytes: the five values of a new key from the system's random source."},
    {"read_key_file", ReadKeyFile, METH_VARARGS,
     "read_key_file(path) -> bytes: a bytes path; the five values of its key."},
    {"write_key_file", WriteKeyFile, METH_VARARGS,
     "write_key_file(path, key): a bytes path; a new key file that its owner alone may read."},
    {"encipher", Encipher, METH_VARARGS, "encipher(key, data) -> bytes"},
    {"decipher", Decipher, METH_VARARGS, "decipher(key, data) -> bytes"},
    {"check", Check, METH_O, "check(data) -> (sound, encoding, line, column, codes, reduced, deviation)"},
    {"encipher_file", EncipherFile, METH_VARARGS, "encipher_file(key, input, output): bytes paths."},
    {"decipher_file", DecipherFile, METH_VARARGS,
     "decipher_file(key, input, output) -> int: bytes paths; the codes above 255."},
    {"encoding_name", EncodingName, METH_VARARGS, "encoding_name(encoding) -> str"},
    {"library_version", LibraryVersion, METH_NOARGS, "library_version() -> str: libciphora's version."},
    {"judge_text", JudgeText, METH_VARARGS,
     "judge_text(key, plain) -> (looks like text, how far the first key group looks off or 0)"},
    {"judgement_warnings", JudgementWarnings, METH_VARARGS,
     "judgement_warnings(judgement) -> str: the program's warnings on it, each line ended by \"\\n\"."},
    {"check_report", CheckReport, METH_VARARGS,
     "check_report(check result, judgement or None) -> str: the line ciphora -t says after a file's name."},
    {"kernel_path", KernelPath, METH_NOARGS, "kernel_path() -> str: the kernel path that enciphers and deciphers."},
    {NULL, NULL, 0, NULL},
};

/* An m_size of -1 means the module keeps its state in this file's statics, CiphoraError and
   ErrorClasses, which AddErrorClasses fills. */
static struct PyModuleDef Module = {
    PyModuleDef_HEAD_INIT,
    "ciphora._ciphora",
    "libciphora for Python; see the package ciphora.",
    -1,
    ModuleFunctions,
    NULL,
    NULL,
    NULL,
    NULL,
};

/* PyType_FromSpec makes a new heap type from the spec each time the module is created. */
static int AddType(PyObject* module, PyType_Spec* spec, const char* name) {
    PyObject* type = PyType_FromSpec(spec);
    if (type == NULL) return -1;
    /* PyModule_AddObject steals the type only on success, so a failure drops it here. */
    if (PyModule_AddObject(module, name, type) != 0) {
        Py_DECREF(type);
        return -1;
    }
    return 0;
}

PyMODINIT_FUNC PyInit__ciphora(void) {
    /* The module must exist before AddErrorClasses and AddType can add to it. */
    PyObject* module = PyModule_Create(&Module);
    if (module == NULL) return NULL;
    /* The error classes come first, since every later failure is raised through them. The || chain
       stops at the first failure. */
    if (AddErrorClasses(module) != 0 || AddType(module, &StreamSpec, "Stream") != 0 ||
        AddType(module, &CheckerSpec, "Checker") != 0 || AddType(module, &OutputSpec, "Output") != 0 ||
        PyModule_AddIntConstant(module, "ENCIPHER", CIPHORA_ENCIPHER) != 0 ||
        PyModule_AddIntConstant(module, "DECIPHER", CIPHORA_DECIPHER) != 0 ||
        PyModule_AddStringConstant(module, "__version__", CIPHORA_PACKAGE_VERSION) != 0) {
        /* Dropping the module releases whatever was already added to it. */
        Py_DECREF(module);
        return NULL;
    }
    return module;
}
