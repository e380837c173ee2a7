"""The types of the package's arguments and results, for annotations."""
from typing import Sequence, Union

import numpy as np
from numpy.typing import ArrayLike, NDArray

#: A float64 array: the error blocks and the 0/1 assignment.
FloatMatrix = NDArray[np.float64]
#: The index arrays of assignment_pairs.
IndexVector = NDArray[np.intp]
#: A list of trajectories: a list or tuple of array_likes, or a NumPy object array.
TrajectoryList = Union[Sequence[ArrayLike], NDArray[np.object_]]
#: A float64 vector: the identifiers of a record file.
FloatVector = NDArray[np.float64]
