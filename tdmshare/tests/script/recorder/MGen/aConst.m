function varargout = aConst(model, varargin)
  varargout = record('aConst', model, varargin, nargout);
end
