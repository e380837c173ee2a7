function removeFolder(folder)
%REMOVEFOLDER  Removes a scratch folder and everything in it, if it exists.
if exist(folder, 'dir')
  confirm_recursive_rmdir(false, 'local');
  rmdir(folder, 's');
end
end
