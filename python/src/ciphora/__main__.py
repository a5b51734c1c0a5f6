"""python -m ciphora: the options form of the ciphora program for -e, -d, -t
and --new-key (python -m ciphora --help)."""
import sys

from ._command import main

sys.exit(main())
