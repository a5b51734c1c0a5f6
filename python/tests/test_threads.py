"""Threads encipher at once: the GIL is released for large inputs, and every
thread gets its own right answer; a stream shared by threads stays whole."""
import sys
import threading
import time
from concurrent.futures import ThreadPoolExecutor

import ciphora
from conftest import random_bytes


def test_threads_get_their_own_results(key):
    texts = [random_bytes(2_000_000 + 1000 * i, 20 + i) for i in range(8)]
    expected = [ciphora.encipher(key, text) for text in texts]
    with ThreadPoolExecutor(max_workers=4) as pool:
        ciphered = list(pool.map(lambda text: ciphora.encipher(key, text), texts))
        assert ciphered == expected
        assert list(pool.map(lambda cipher: ciphora.decipher(key, cipher), ciphered)) == texts
        assert all(result.sound for result in pool.map(ciphora.check, ciphered))


def test_other_threads_run_while_a_large_text_is_enciphered(key):
    """The GIL only changes hands when its holder lets it go (the switch
    interval is made endless): the counting thread can count while the call
    runs only when the call lets the GIL go."""
    text = random_bytes(64 << 20, 21)
    started, done = threading.Event(), threading.Event()
    counted = [0]

    def count():
        started.set()
        while not done.is_set():
            counted[0] += 1
            time.sleep(0)

    interval = sys.getswitchinterval()
    sys.setswitchinterval(1e6)
    try:
        counter = threading.Thread(target=count)
        counter.start()
        started.wait()
        before = counted[0]
        ciphora.encipher(key, text)
        during = counted[0] - before
        done.set()
        counter.join()
    finally:
        sys.setswitchinterval(interval)
    assert during > 0


def test_a_stream_fed_by_several_threads_takes_each_piece_whole(key):
    """The pieces are taken one after the other, each whole: the order in
    which the stream took them is found piece by piece, and the whole text
    deciphers to them in that order."""
    encipherer = ciphora.Encipherer(key)
    size = 300_000  # whole lines of cipher text
    ciphers = {}

    def feed(letter):
        ciphers[letter] = encipherer.update(bytes([letter]) * size)

    threads = [threading.Thread(target=feed, args=(letter,)) for letter in b"ABCDEF"]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    text, order = b"", []
    while len(order) < len(ciphers):
        following = [letter for letter, cipher in ciphers.items()
                     if letter not in order and ciphora.decipher(key, text + cipher)[-size:] == bytes([letter]) * size]
        assert len(following) == 1
        order += following
        text += ciphers[following[0]]
    assert ciphora.decipher(key, text + encipherer.finish()) == b"".join(bytes([letter]) * size for letter in order)
