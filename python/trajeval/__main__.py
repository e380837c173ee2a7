"""``python -m trajeval``: the command trajeval."""
import sys

from ._cli import main

sys.exit(main())
