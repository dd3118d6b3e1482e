function import(varargin)
  % import PACKAGE.*: this Octave has no import; the recording package's
  % functions are put on the path instead.
  for k = 1:numel(varargin)
    addpath(fullfile(fileparts(mfilename('fullpath')), regexprep(varargin{k}, '\.\*$', '')));
  end
end
