function varargout = aAdd(model, varargin)
  varargout = record('aAdd', model, varargin, nargout);
end
