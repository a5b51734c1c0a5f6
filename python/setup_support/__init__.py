"""What setup.py needs beyond setuptools: libciphora of this source tree, the
ciphora program that the package carries, and a wheel where the wheel package
is missing."""
